# SPDX-License-Identifier: GPL-3.0-or-later
# An event made with New Event and accepted with OK is in the settings file at once: the
# program killed right after (a crash, a power cut) loses nothing.
source "$KESTRUN_E2E_LIB"

e2e_start_display --tray
e2e_prepare_app <<INI
[Sound]
Tone1=400
INI
e2e_start_app
main=$(e2e_wait_window '^Kestrun$' 15 | head -n 1) || e2e_fail "no main window (log: $(e2e_app_log))"
e2e_poll 5 e2e_viewable "$main" || e2e_fail "main window not shown"

e2e_key "$main" alt+n
dialog=$(e2e_wait_window '^Event Parameters$' 10 | head -n 1) || e2e_fail "no event dialog"
e2e_poll 5 e2e_viewable "$dialog" || e2e_fail "event dialog not shown"
sleep 0.3
# The time field has the focus; the message follows it, then the options group, where
# Persistent is the fourth box in the tab order.
timeout 5 xdotool type --delay 30 "233000"
e2e_key "$dialog" Tab
timeout 5 xdotool type --delay 30 "Take pills"
e2e_key "$dialog" Tab Tab Tab Tab space
e2e_screenshot dialog
e2e_key "$dialog" Return
e2e_wait_no_window '^Event Parameters$' 5
e2e_expect_true "dialog accepted" _e2e_no_window '^Event Parameters$'
e2e_expect_true "nothing saved before OK" bash -c "! grep -q 'Take pills' '$E2E_INI'"

# OK (its accelerator) ends the session and saves.
e2e_key "$main" alt+k
e2e_poll 5 bash -c "! xwininfo -id $main | grep -q IsViewable" || e2e_fail "OK did not put the window away"
e2e_poll 5 grep -qx 'Event0=23:30:00 0 0 0 Take pills' "$E2E_INI"
e2e_expect_true "saved by OK" grep -qx 'Event0=23:30:00 0 0 0 Take pills' "$E2E_INI"
e2e_expect_true "the rest kept" grep -qx 'Tone1=400' "$E2E_INI"

e2e_signal_app KILL
e2e_wait_exit 10 || e2e_fail "SIGKILL did not end the program"
e2e_expect_true "still there after a kill" grep -qx 'Event0=23:30:00 0 0 0 Take pills' "$E2E_INI"
e2e_finish
