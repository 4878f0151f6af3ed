# SPDX-License-Identifier: GPL-3.0-or-later
# GNOME Shell with its own notification server, the program on its Xwayland: an alarm's
# critical notification is posted to the shell with the Show action; a click on it in the
# shell's list brings the box, which came up while another program had the focus, to the
# front with the focus; a program that ends with the box open (SIGTERM) withdraws it first
# and the shell closes it (reason 3). A second start while the shell's overview holds the
# input brings the minimized main window back once the overview is left.
source "$KESTRUN_DESKTOP_LIB"
e2e_need dbus-monitor xev

dk_start_bus
dk_start_gnome_shell
e2e_expect_true "the shell serves the notifications" \
    bash -c "dbus-send --session --print-reply --dest=org.freedesktop.Notifications /org/freedesktop/Notifications \
        org.freedesktop.Notifications.GetServerInformation | grep -q gnome-shell"

# What goes to and comes from the notification server.
dk_spawn monitor dbus-monitor --session "interface='org.freedesktop.Notifications'"
e2e_poll 5 grep -q 'NameAcquired\|signal' "$E2E_DIR/monitor.log"

_active() { [ "$(xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*# *//p')" = "$(printf '0x%x' "$1")" ]; }
_not_active() { ! _active "$1"; }
_overview_closed() { ! dk_gnome_overview; }
# The Activities button opens and closes the overview, which the shell starts in.
_toggle_overview() { dk_gnome_pointer move 56 16 down up; }

e2e_clear_of_midnight
t=$(e2e_time_in 3)
e2e_prepare_app <<INI
[Sound]
Duration=1
[Events]
Event0=$t 1 0 0 On GNOME Shell
INI
e2e_start_app
e2e_wait_window '^Kestrun$' 15 >/dev/null || e2e_fail "no main window (log: $(e2e_app_log))"
box=$(e2e_wait_window '^Timer message!$' 15 | head -n 1) || e2e_fail "no box (log: $(e2e_app_log))"
# _posted N: N notifications have been posted.
_posted() { [ "$(grep -c 'member=Notify$' "$E2E_DIR/monitor.log")" -ge "$1" ]; }
e2e_poll 5 _posted 1
e2e_expect_true "the notification is posted to the shell" _posted 1
e2e_expect_true "with the Show action" grep -q 'string "Show"' "$E2E_DIR/monitor.log"
mkdir -p "$E2E_SHOTS"
timeout 10 import -window "$box" "$E2E_SHOTS/box.png" 2>/dev/null && e2e_log "screenshot $E2E_SHOTS/box.png"

e2e_signal_app TERM
e2e_wait_exit 10 || e2e_fail "the program did not end on SIGTERM"
_closed() { grep -A 2 'member=NotificationClosed' "$E2E_DIR/monitor.log" | grep -q 'uint32 3'; }
e2e_poll 5 _closed
e2e_expect_true "SIGTERM withdraws it: CloseNotification sent" grep -q 'member=CloseNotification' "$E2E_DIR/monitor.log"
e2e_expect_true "the shell closed it (reason 3)" _closed

# The user leaves the overview the shell starts in, and another program has the focus,
# from the user's click, when the alarm comes.
_toggle_overview
e2e_poll 5 _overview_closed || e2e_fail "the overview did not close"
t=$(e2e_time_in 4)
e2e_prepare_app <<INI
[Events]
Event0=$t 1 0 0 Not in front
INI
QT_LOGGING_RULES="kestrun.ui.debug=true" e2e_start_app
e2e_wait_window '^Kestrun$' 15 >/dev/null || e2e_fail "no main window (log: $(e2e_app_log))"
e2e_spawn xev xev -event keyboard -geometry 400x200+100+300
other=$(e2e_wait_window '^Event Tester$' | head -n 1) || e2e_fail "no other window"
dk_gnome_pointer move 300 400 down up
e2e_poll 5 _active "$other" || e2e_fail "the other window did not get the focus"
box=$(e2e_wait_window '^Timer message!$' 15 | head -n 1) || e2e_fail "no box (log: $(e2e_app_log))"
e2e_poll 5 _posted 2
e2e_expect_true "the box comes up without the focus" _not_active "$box"

# The clock opens the list, where the alarm's notification is the newest, on top; a click
# on the desktop closes the list.
dk_gnome_pointer move 640 15 down up sleep 1.5 move 491 92 down up sleep 1 move 640 900 down up
_clicked() { grep -A 2 'member=ActionInvoked' "$E2E_DIR/monitor.log" | grep -q 'string "default"'; }
e2e_poll 5 _clicked || e2e_fail "the shell sent no default action"
e2e_poll 5 _active "$box"
e2e_expect_true "the click on its notification gives the box the focus" _active "$box"
e2e_expect_true "the box is shown" e2e_viewable "$box"
e2e_signal_app TERM
e2e_wait_exit 10 || e2e_fail "the program did not end on SIGTERM"

# A second start while the overview holds the input, as from a launcher there.
e2e_prepare_app </dev/null
QT_LOGGING_RULES="kestrun.ui.debug=true" e2e_start_app
id=$(e2e_wait_window '^Kestrun$' 15 | head -n 1) || e2e_fail "no main window (log: $(e2e_app_log))"
e2e_poll 5 e2e_viewable "$id" || e2e_fail "main window not shown"
_hidden() { ! e2e_viewable "$id" || e2e_wm_state "$id" | grep -qw _NET_WM_STATE_HIDDEN; }
timeout 5 xdotool windowminimize --sync "$id"
e2e_poll 5 _hidden || e2e_fail "the main window did not go from sight"
_toggle_overview
e2e_poll 5 dk_gnome_overview || e2e_fail "the overview did not open"
timeout 15 "$E2E_EXE" >"$E2E_DIR/second.log" 2>&1
e2e_expect_eq "the second start ends at once" "$?" 0
_toggle_overview
_shown() { ! _hidden && _active "$id"; }
e2e_poll 5 _shown
e2e_expect_true "the window is back with the focus once the overview is left ($(e2e_wm_state "$id"))" _shown
e2e_finish
