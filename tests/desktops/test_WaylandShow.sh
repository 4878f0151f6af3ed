# SPDX-License-Identifier: GPL-3.0-or-later
# A second start on a Wayland desktop (mutter, the program on its Xwayland) brings the
# running program's minimized window back, shown and with the focus, and ends itself.
source "$KESTRUN_DESKTOP_LIB"

dk_start_bus
dk_start_mutter

e2e_prepare_app </dev/null
QT_LOGGING_RULES="kestrun.ui.debug=true" e2e_start_app
first=$E2E_APP_PID
id=$(e2e_wait_window '^Kestrun$' 15 | head -n 1) || e2e_fail "no main window (log: $(e2e_app_log))"
e2e_poll 5 e2e_viewable "$id" || e2e_fail "main window not shown"

# mutter keeps a minimized window of its Xwayland mapped, in the hidden state.
_hidden() { ! e2e_viewable "$id" || e2e_wm_state "$id" | grep -qw _NET_WM_STATE_HIDDEN; }
_shown() { ! _hidden && [ "$(xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*# *//p')" = "$(printf '0x%x' "$id")" ]; }
timeout 5 xdotool windowminimize --sync "$id"
e2e_poll 5 _hidden
e2e_expect_true "the window went from sight" _hidden

timeout 15 "$E2E_EXE" >"$E2E_DIR/second.log" 2>&1
e2e_expect_eq "the second start ends at once" "$?" 0
e2e_poll 5 _shown
_back() { ! _hidden; }
e2e_expect_true "the window is back ($(e2e_wm_state "$id"))" _back
e2e_expect_true "with the focus" _shown
e2e_expect_true "the first program still runs" kill -0 "$first"
mkdir -p "$E2E_SHOTS"
timeout 10 import -window "$id" "$E2E_SHOTS/shown.png" 2>/dev/null && e2e_log "screenshot $E2E_SHOTS/shown.png"
e2e_finish
