# SPDX-License-Identifier: GPL-3.0-or-later
# sway with the program on Wayland itself: a second start launched with an activation token
# from the compositor (asked for by a launcher's window on another workspace, where the user
# is) hands it to the running program, whose window asks sway to be activated with it. sway
# marks it urgent, as its focus_on_window_activation says by default.
source "$KESTRUN_DESKTOP_LIB"

dk_start_sway
dk_build_launcher
e2e_prepare_app </dev/null
dk_start_app_user
e2e_poll 15 dk_sway_window Kestrun >/dev/null || e2e_fail "no main window in sway's tree (log: $(e2e_app_log))"
e2e_expect_eq "the program is on Wayland itself" "$(dk_sway_window Kestrun | cut -f 2)" xdg_shell

dk_swaymsg workspace 2 >/dev/null
dk_spawn_user launcher "$DK_LAUNCHER" 60
e2e_poll 10 grep -q '^token ' "$E2E_DIR/launcher.log" || e2e_fail "no token from sway ($(cat "$E2E_DIR/launcher.log"))"
token=$(sed -n 's/^token //p' "$E2E_DIR/launcher.log" | head -n 1)
e2e_log "launcher's token: $token"
e2e_expect_eq "the window is not urgent before" "$(dk_sway_window Kestrun | cut -f 5)" false

dk_user env XDG_ACTIVATION_TOKEN="$token" timeout 15 "$E2E_EXE" >"$E2E_DIR/second.log" 2>&1
e2e_expect_eq "the second start ends at once" "$?" 0
_urgent() { [ "$(dk_sway_window Kestrun | cut -f 5)" = true ]; }
e2e_poll 5 _urgent
e2e_expect_true "sway marks the window urgent ($(dk_sway_window Kestrun))" _urgent
e2e_expect_true "the first program still runs" e2e_app_running
e2e_finish
