# SPDX-License-Identifier: GPL-3.0-or-later
# sway headless, a tiling Wayland compositor, as an unprivileged user: with Xwayland the
# program runs on X11, without it on Wayland itself; either way its window is shown, an
# event's box opens when it falls due, the firing is posted as a notification, and a drag
# on the body moves the window (sway ignores the program's own moves, so the program hands
# the drag to it).
source "$KESTRUN_DESKTOP_LIB"

# run_on LABEL SHELL [--xwayland]: one sway session; SHELL is the kind of window sway
# should report (xwayland or xdg_shell).
run_on() {
    local label=$1 shell=$2 t win box
    shift 2
    dk_start_sway "$@"
    e2e_clear_of_midnight
    t=$(e2e_time_in 4)
    e2e_prepare_app <<INI
[Sound]
Duration=1
[Events]
Event0=$t 1 0 0 On sway
INI
    dk_start_notifyd --user
    dk_start_app_user
    e2e_poll 15 dk_sway_window Kestrun >/dev/null
    win=$(dk_sway_window Kestrun) || e2e_fail "$label: no main window in sway's tree (log: $(e2e_app_log))"
    e2e_log "$label: main window: $win"
    e2e_expect_eq "$label: main window shown through $shell" "$(echo "$win" | cut -f 2)" "$shell"
    e2e_expect_eq "$label: main window is the program's" "$(echo "$win" | cut -f 4)" "$E2E_APP_PID"
    e2e_poll 15 dk_sway_window 'Timer message!' >/dev/null
    box=$(dk_sway_window 'Timer message!')
    e2e_expect_true "$label: the event's box opened" test -n "$box"
    e2e_log "$label: box: $box"
    e2e_poll 5 grep -q '"call": "Notify"' "$DK_NOTIFY_LOG"
    e2e_expect_eq "$label: the firing posted" "$(dk_notifications Notify | cut -f 2,3)" "$(printf 'Timer message!\tOn sway')"
    # sway's close (as from a keyboard binding) closes the box and withdraws its notification.
    dk_swaymsg '[title="^Timer message!$"] kill' >/dev/null
    e2e_poll 5 _no_box
    e2e_expect_true "$label: box closed by sway" _no_box
    e2e_poll 5 grep -q '"call": "CloseNotification"' "$DK_NOTIFY_LOG"
    e2e_expect_eq "$label: its notification withdrawn" "$(dk_notifications CloseNotification)" \
        "$(dk_notifications Notify | cut -f 1)"
    e2e_expect_true "$label: program still running" e2e_app_running

    # Press on the body, a small move (no drag yet), then past the drag distance: from
    # there sway moves the window with the pointer until the release.
    local x y w h bx by moved
    read -r x y w h <<<"$(dk_sway_window Kestrun | cut -f 3)"
    bx=$((x + 10)) by=$((y + h - 132 + 10))
    dk_sway_pointer move "$bx" "$by" sleep 0.2 down sleep 0.1 move $((bx + 6)) "$by" sleep 0.1 \
        move $((bx + 12)) "$by" sleep 0.4 move $((bx + 30)) $((by + 10)) sleep 0.1 \
        move $((bx + 50)) $((by + 20)) sleep 0.2 up ||
        e2e_fail "$label: sway took no pointer input"
    _win_moved() { [ "$(dk_sway_window Kestrun | cut -f 3)" != "$x $y $w $h" ]; }
    e2e_poll 3 _win_moved
    read -r moved <<<"$(dk_sway_window Kestrun | cut -f 3 | awk -v x="$x" -v y="$y" '{ print $1 - x "," $2 - y }')"
    e2e_expect_eq "$label: dragged with the pointer from the drag distance on" "$moved" "38,20"
    e2e_signal_app TERM
    e2e_wait_exit 10 || e2e_fail "$label: the program did not end on SIGTERM"
    e2e_expect_eq "$label: ended cleanly" "$E2E_APP_STATUS" 0
    e2e_expect_true "$label: settings written on SIGTERM" grep -q "^Event0=$t 1 0 0 On sway" "$E2E_INI"
    dk_stop_notifyd || e2e_fail "$label: the notification server stayed on the bus"
    dk_stop_sway
}

_no_box() { ! dk_sway_window 'Timer message!' >/dev/null; }

dk_start_bus --user

run_on xwayland xwayland --xwayland
run_on wayland xdg_shell
e2e_finish
