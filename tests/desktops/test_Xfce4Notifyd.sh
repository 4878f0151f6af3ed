# SPDX-License-Identifier: GPL-3.0-or-later
# xfce4-notifyd on xfwm4 in an xfce4-session: an alarm's notification is on screen there
# with its message and a Show button; a click on that button, made while another program
# has the focus, brings its minimized box back, shown, on top and focused; and a program
# that ends with a box open, on SIGTERM or at the session's logout, takes its notification
# off the screen first (the server closes it, reason 3).
source "$KESTRUN_DESKTOP_LIB"
e2e_need dbus-monitor xev xfwm4 wmctrl

e2e_start_display --no-wm
dk_start_bus
dk_start_xfconfd
dk_start_atspi
e2e_start_wm xfwm4 xfwm4 --compositor=off --sm-client-disable
dk_start_xfce4_notifyd
dk_start_session
dk_spawn monitor dbus-monitor --session "interface='org.freedesktop.Notifications'"
e2e_poll 5 grep -q NameAcquired "$E2E_DIR/monitor.log"
export QT_LOGGING_RULES="kestrun.ui.debug=true"

# shown BODY: the line of dk_xfce4_notifications with that body.
shown() { dk_xfce4_notifications | awk -F '\t' -v b="$1" '$2 == b' | grep .; }
_none_shown() {
    [ -z "$(dk_xfce4_notifications)" ] && ! xdotool search --onlyvisible --name '^xfce4-notifyd$' >/dev/null 2>&1
}
posted_ids() { e2e_app_log | sed -n 's/.*notification posted, id \([0-9]*\)$/\1/p'; }
# closed_with ID: the reason xfce4-notifyd gave when it closed notification ID.
closed_with() {
    awk -v id="$1" '/member=NotificationClosed/ { getline a; getline r; split(a, x, " "); split(r, y, " ")
                    if (x[2] == id) print y[2] }' "$E2E_DIR/monitor.log" | tail -n 1
}
# withdrawn LABEL ID: after the program's end, nothing of it is left on screen.
withdrawn() {
    e2e_poll 5 _none_shown
    e2e_expect_true "$1: no notification left on screen ($(dk_xfce4_notifications | tr '\t\n' '|;'))" _none_shown
    e2e_expect_true "$1: CloseNotification sent" \
        bash -c "grep -A 1 'member=CloseNotification' '$E2E_DIR/monitor.log' | grep -qx ' *uint32 $2'"
    e2e_expect_eq "$1: closed at the program's request (reason 3)" "$(closed_with "$2")" 3
}
_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
_gone_from_sight() { ! e2e_viewable "$1"; }

# Two alarms; the user is typing into another program when they come.
e2e_clear_of_midnight
t1=$(e2e_time_in 4)
t2=$(e2e_time_in 6)
e2e_prepare_app <<INI
[Sound]
Duration=1
[Events]
Event0=$t1 1 0 0 Tea is ready
Event1=$t2 1 0 0 Call home
INI
e2e_start_app
e2e_wait_window '^Kestrun$' 15 >/dev/null || e2e_fail "no main window (log: $(e2e_app_log))"
e2e_spawn xev xev -event keyboard -geometry 400x200+20+20
other=$(e2e_wait_window '^Event Tester$' | head -n 1) || e2e_fail "no other window"
e2e_activate "$other" || e2e_fail "cannot focus the other window"
first=$(e2e_wait_window '^Timer message!$' 15 | head -n 1) || e2e_fail "no first box (log: $(e2e_app_log))"
boxes=$(e2e_wait_windows '^Timer message!$' 2 15) || e2e_fail "no second box (log: $(e2e_app_log))"
second=$(echo "$boxes" | grep -vx "$first" | head -n 1)
e2e_poll 5 shown "Call home" >/dev/null
call=$(shown "Call home")
e2e_log "on screen: $(dk_xfce4_notifications | tr '\t\n' '|;')"
e2e_expect_eq "the notification's summary" "$(cut -f 1 <<<"$call")" "Timer message!"
e2e_expect_true "the first alarm's notification on screen too" shown "Tea is ready"
e2e_expect_eq "its one button, Show" "$(cut -f 3- <<<"$call" | awk '{ print $1 }')" Show
e2e_screenshot notifications

# The user shows the desktop (xfwm4 offers no minimizing of a box alone), which minimizes
# every window, and goes back to the other program; a click on the second notification's
# Show brings its box back.
timeout 5 wmctrl -k on
e2e_poll 3 _gone_from_sight "$second"
e2e_expect_true "minimized: the box went from sight" _gone_from_sight "$second"
e2e_activate "$other" || e2e_fail "cannot bring the other program back"
read -r _ x y w h <<<"$(cut -f 3 <<<"$call")"
e2e_click $((x + w / 2)) $((y + h / 2))
e2e_poll 5 _active "$second"
e2e_expect_true "the click shows the box" e2e_viewable "$second"
e2e_expect_eq "the click gives the box the focus" "$(xdotool getactivewindow)" "$second"
e2e_expect_eq "the box on top" "$(e2e_stacking | tail -n 1)" "$second"
e2e_screenshot brought-back

# SIGTERM with both boxes open: the first alarm's notification is still on screen.
tea=$(posted_ids | head -n 1)
e2e_signal_app TERM
e2e_wait_exit 10 || e2e_fail "the program did not end on SIGTERM"
withdrawn SIGTERM "$tea"

# The session's logout with a box open.
t=$(e2e_time_in 3)
e2e_prepare_app <<INI
[Sound]
Duration=1
[Events]
Event0=$t 1 0 0 Until the logout
INI
e2e_start_app
e2e_wait_window '^Timer message!$' 15 >/dev/null || e2e_fail "no box before the logout (log: $(e2e_app_log))"
e2e_poll 5 shown "Until the logout" >/dev/null || e2e_fail "no notification before the logout"
timeout 10 xfce4-session-logout --logout --fast >"$E2E_DIR/logout.log" 2>&1 ||
    e2e_fail "xfce4-session-logout failed: $(cat "$E2E_DIR/logout.log")"
e2e_wait_exit 15 || e2e_fail "the program did not end with the session"
withdrawn logout "$(posted_ids | head -n 1)"
e2e_poll 10 _e2e_gone "$DK_SESSION_PID"
e2e_expect_true "the session ended" _e2e_gone "$DK_SESSION_PID"
e2e_finish
