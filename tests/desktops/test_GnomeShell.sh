# SPDX-License-Identifier: GPL-3.0-or-later
# GNOME Shell with its own notification server: an alarm's box comes up on its Xwayland,
# its critical notification is posted to the shell with the Show action, and a program that
# ends with the box open (SIGTERM) withdraws it first; the shell then closes it (reason 3).
source "$KESTRUN_DESKTOP_LIB"
e2e_need dbus-monitor

dk_start_bus
dk_start_gnome_shell
e2e_expect_true "the shell serves the notifications" \
    bash -c "dbus-send --session --print-reply --dest=org.freedesktop.Notifications /org/freedesktop/Notifications \
        org.freedesktop.Notifications.GetServerInformation | grep -q gnome-shell"

# What goes to and comes from the notification server.
dk_spawn monitor dbus-monitor --session "interface='org.freedesktop.Notifications'"
e2e_poll 5 grep -q 'NameAcquired\|signal' "$E2E_DIR/monitor.log"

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
_posted() { grep -q 'member=Notify' "$E2E_DIR/monitor.log" && grep -q 'uint32 [1-9]' "$E2E_DIR/monitor.log"; }
e2e_poll 5 _posted
e2e_expect_true "the notification is posted to the shell" _posted
e2e_expect_true "with the Show action" grep -q 'string "Show"' "$E2E_DIR/monitor.log"
mkdir -p "$E2E_SHOTS"
timeout 10 import -window "$box" "$E2E_SHOTS/box.png" 2>/dev/null && e2e_log "screenshot $E2E_SHOTS/box.png"

e2e_signal_app TERM
e2e_wait_exit 10 || e2e_fail "the program did not end on SIGTERM"
_closed() { grep -A 2 'member=NotificationClosed' "$E2E_DIR/monitor.log" | grep -q 'uint32 3'; }
e2e_poll 5 _closed
e2e_expect_true "SIGTERM withdraws it: CloseNotification sent" grep -q 'member=CloseNotification' "$E2E_DIR/monitor.log"
e2e_expect_true "the shell closed it (reason 3)" _closed
e2e_finish
