# SPDX-License-Identifier: GPL-3.0-or-later
# An alarm box that went out of sight comes back: a click on its notification brings a
# minimized box back, and one under another program's full-screen window, shown, on top
# and with the focus; while out of sight it asks for attention. A program that ends with
# boxes open (SIGTERM) withdraws their notifications first.
source "$KESTRUN_DESKTOP_LIB"
e2e_need xev wmctrl

e2e_start_display
dk_start_bus
dk_start_notifyd --actions

e2e_clear_of_midnight
t1=$(e2e_time_in 4)
t2=$(e2e_time_in 10)
e2e_prepare_app <<INI
[Sound]
Duration=1
[Events]
Event0=$t1 1 0 0 Minimized
Event1=$t2 1 0 0 Under a full-screen window
INI
export QT_LOGGING_RULES="kestrun.ui.debug=true"
e2e_start_app
e2e_wait_window '^Kestrun$' 15 >/dev/null || e2e_fail "no main window (log: $(e2e_app_log))"

# Another program has the focus: the boxes come up without it.
e2e_spawn xev xev -event keyboard -geometry 400x200+20+20
other=$(e2e_wait_window '^Event Tester$' | head -n 1) || e2e_fail "no other window"
e2e_activate "$other" || e2e_fail "cannot focus the other window"

urgent() {
    local flags
    flags=$(xprop -id "$1" -f WM_HINTS 32c ' $0' WM_HINTS 2>/dev/null | awk '{ print $2 }')
    [ -n "$flags" ] && [ $((flags & 256)) -ne 0 ]
}
_posted() { [ "$(dk_notifications Notify | wc -l)" -ge "$1" ]; }
_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
_gone_from_sight() { ! e2e_viewable "$1"; }

# bring_back LABEL BOX NOTIFICATION: the click, and the box in front with the focus.
bring_back() {
    dk_click_notification "$3" "token-$3" || e2e_fail "$1: the notification server took no click"
    e2e_poll 5 _active "$2"
    e2e_expect_true "$1: the click shows the box" e2e_viewable "$2"
    e2e_expect_eq "$1: the click gives the box the focus" "$(xdotool getactivewindow)" "$2"
    e2e_expect_eq "$1: the box on top" "$(e2e_stacking | tail -n 1)" "$2"
    e2e_screenshot "$1"
}

box=$(e2e_wait_window '^Timer message!$' 15 | head -n 1) || e2e_fail "no first box (log: $(e2e_app_log))"
e2e_poll 5 _posted 1 || e2e_fail "no notification posted"
e2e_poll 2 urgent "$box"
e2e_expect_true "minimized: the box without the focus asks for attention" urgent "$box"
timeout 5 xdotool windowminimize --sync "$box"
e2e_poll 3 _gone_from_sight "$box"
e2e_expect_true "minimized: the box went from sight" _gone_from_sight "$box"
bring_back minimized "$box" "$(dk_notifications Notify | sed -n 1p | cut -f 1)"

# The other program goes full screen over everything and takes the focus back.
e2e_activate "$other"
timeout 5 wmctrl -i -r "$other" -b add,fullscreen
e2e_poll 3 bash -c "xprop -id $other _NET_WM_STATE | grep -q FULLSCREEN" || e2e_fail "the other window did not go full screen"
boxes=$(e2e_wait_windows '^Timer message!$' 2 15) || e2e_fail "no second box (log: $(e2e_app_log))"
second=$(echo "$boxes" | grep -vx "$box" | head -n 1)
e2e_poll 5 _posted 2 || e2e_fail "no second notification"
e2e_poll 2 urgent "$second"
e2e_expect_true "full screen: the box without the focus asks for attention" urgent "$second"
e2e_expect_eq "full screen: the other program kept the focus" "$(xdotool getactivewindow)" "$other"
bring_back full-screen "$second" "$(dk_notifications Notify | sed -n 2p | cut -f 1)"

# The end with both boxes open: both notifications are withdrawn before it.
e2e_signal_app TERM
e2e_wait_exit 10 || e2e_fail "the program did not end on SIGTERM"
e2e_expect_eq "SIGTERM withdraws every notification" "$(dk_notifications CloseNotification | sort | tr '\n' ' ')" \
    "$(dk_notifications Notify | cut -f 1 | sort | tr '\n' ' ')"
e2e_finish
