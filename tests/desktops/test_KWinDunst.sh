# SPDX-License-Identifier: GPL-3.0-or-later
# KWin with dunst as its notification server, the program on KWin's Xwayland: dunst shows
# the alarm's critical notification with its message, the notification's default action
# brings a minimized box back shown and with the focus, and a program that ends with the
# box open (SIGTERM) leaves nothing on dunst.
source "$KESTRUN_DESKTOP_LIB"

dk_start_bus
dk_start_kwin
dk_start_dunst

e2e_clear_of_midnight
t=$(e2e_time_in 3)
e2e_prepare_app <<INI
[Sound]
Duration=1
[Events]
Event0=$t 1 0 0 Tea on KWin
INI
e2e_start_app
e2e_wait_window '^Kestrun$' 15 >/dev/null || e2e_fail "no main window (log: $(e2e_app_log))"
box=$(e2e_wait_window '^Timer message!$' 15 | head -n 1) || e2e_fail "no box (log: $(e2e_app_log))"
_shown() { [ "$(dk_dunstctl count displayed)" = 1 ]; }
e2e_poll 5 _shown
e2e_expect_eq "dunst shows the notification" "$(dk_dunstctl count displayed)" 1
e2e_expect_true "dunst shows its message" grep -qxF "	body: 'Tea on KWin'" "$E2E_DIR/dunst.log"
e2e_expect_true "as a critical one" grep -qxF '	urgency: CRITICAL' "$E2E_DIR/dunst.log"

_hidden() { ! e2e_viewable "$box" || e2e_wm_state "$box" | grep -qw _NET_WM_STATE_HIDDEN; }
_back() { ! _hidden && [ "$(xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*# *//p')" = "$(printf '0x%x' "$box")" ]; }
timeout 5 xdotool windowminimize --sync "$box"
e2e_poll 5 _hidden
e2e_expect_true "the box went from sight" _hidden
dk_dunstctl action 0 || e2e_fail "dunst took no action"
e2e_poll 5 _back
e2e_expect_true "the default action brings the box back with the focus ($(e2e_wm_state "$box"))" _back
mkdir -p "$E2E_SHOTS"
timeout 10 import -window "$box" "$E2E_SHOTS/box.png" 2>/dev/null && e2e_log "screenshot $E2E_SHOTS/box.png"

e2e_signal_app TERM
e2e_wait_exit 10 || e2e_fail "the program did not end on SIGTERM"
_none() { [ "$(dk_dunstctl count displayed)" = 0 ]; }
e2e_poll 5 _none
e2e_expect_eq "SIGTERM leaves nothing on dunst" "$(dk_dunstctl count displayed)" 0
e2e_expect_eq "closed as withdrawn" "$(dk_dunst_closed)" "$(sed -n 's/^\tid: \([0-9]*\)$/\1/p' "$E2E_DIR/dunst.log") 3"
e2e_finish
