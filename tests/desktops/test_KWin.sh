# SPDX-License-Identifier: GPL-3.0-or-later
# KWin with the program on its Xwayland: a minimized alarm box is brought back by a click on
# its notification, shown and with the focus, and a program that ends with the box open
# (SIGTERM) withdraws its notification first.
source "$KESTRUN_DESKTOP_LIB"

dk_start_bus
dk_start_kwin
dk_start_notifyd --actions

e2e_clear_of_midnight
t=$(e2e_time_in 3)
e2e_prepare_app <<INI
[Sound]
Duration=1
[Events]
Event0=$t 1 0 0 On KWin
INI
e2e_start_app
e2e_wait_window '^Kestrun$' 15 >/dev/null || e2e_fail "no main window (log: $(e2e_app_log))"
box=$(e2e_wait_window '^Timer message!$' 15 | head -n 1) || e2e_fail "no box (log: $(e2e_app_log))"
_posted() { [ "$(dk_notifications Notify | wc -l)" -ge 1 ]; }
e2e_poll 5 _posted || e2e_fail "no notification posted"

_hidden() { ! e2e_viewable "$box" || e2e_wm_state "$box" | grep -qw _NET_WM_STATE_HIDDEN; }
_back() { ! _hidden && [ "$(xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*# *//p')" = "$(printf '0x%x' "$box")" ]; }
timeout 5 xdotool windowminimize --sync "$box"
e2e_poll 5 _hidden
e2e_expect_true "the box went from sight" _hidden
dk_click_notification "$(dk_notifications Notify | sed -n 1p | cut -f 1)" || e2e_fail "the server took no click"
e2e_poll 5 _back
e2e_expect_true "the click brings the box back with the focus ($(e2e_wm_state "$box"))" _back
mkdir -p "$E2E_SHOTS"
timeout 10 import -window "$box" "$E2E_SHOTS/box.png" 2>/dev/null && e2e_log "screenshot $E2E_SHOTS/box.png"

e2e_signal_app TERM
e2e_wait_exit 10 || e2e_fail "the program did not end on SIGTERM"
e2e_expect_eq "SIGTERM withdraws the notification" "$(dk_notifications CloseNotification)" \
    "$(dk_notifications Notify | cut -f 1)"
e2e_finish
