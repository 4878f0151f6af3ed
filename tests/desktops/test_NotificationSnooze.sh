# SPDX-License-Identifier: GPL-3.0-or-later
# With snooze on, an alarm's notification carries "Snooze 10 min" and "OK" beside its default
# action, where the server takes actions. Snooze pressed there closes the box as its own
# button would and sets the copy ten minutes on; OK there answers the box as OK.
source "$KESTRUN_DESKTOP_LIB"

e2e_start_display
dk_start_bus
dk_start_notifyd --actions
e2e_clear_of_midnight
t1=$(e2e_time_in 3)
t2=$(e2e_time_in 5)
e2e_prepare_app <<INI
[Sound]
Duration=1
[Alarm]
Snooze=10
[Events]
Event0=$t1 1 0 0 Stretch
Event1=$t2 1 0 0 Tea
INI
export QT_LOGGING_RULES="kestrun.tick=true"
e2e_start_app
e2e_wait_window '^Kestrun$' 15 >/dev/null || e2e_fail "no main window (log: $(e2e_app_log))"

_posted() { [ "$(dk_notifications Notify | wc -l)" -ge "$1" ]; }
# actions N: the Notify call N's actions, joined by '|'.
actions() {
    /usr/bin/python3 - "$DK_NOTIFY_LOG" "$1" <<'PY'
import json, sys
calls = [r for r in map(json.loads, open(sys.argv[1], encoding="utf-8")) if r["call"] == "Notify"]
print("|".join(calls[int(sys.argv[2]) - 1]["actions"]))
PY
}

e2e_wait_window '^Timer message!$' 15 >/dev/null || e2e_fail "no box (log: $(e2e_app_log))"
e2e_poll 5 _posted 1 || e2e_fail "no notification"
e2e_expect_eq "the notification's actions" "$(actions 1)" "default|Show|snooze|Snooze 10 min|ok|OK"
id=$(dk_notifications Notify | sed -n 1p | cut -f 1)
dk_invoke_action "$id" snooze || e2e_fail "the server took no press"
e2e_poll 5 eval '[ -n "$(e2e_app_log | grep -E "snoozed $t1 for 10 min")" ]' ||
    e2e_fail "not snoozed from the notification (log: $(e2e_app_log))"
e2e_wait_no_window '^Timer message!$' >/dev/null
e2e_expect_true "the box closed with the snooze" _e2e_no_window '^Timer message!$'

# The second alarm: OK on its notification answers its box, without a snooze.
e2e_poll 10 _posted 2 || e2e_fail "no second notification (log: $(e2e_app_log))"
id=$(dk_notifications Notify | sed -n 2p | cut -f 1)
dk_invoke_action "$id" ok || e2e_fail "the server took no press"
e2e_wait_no_window '^Timer message!$' >/dev/null
e2e_expect_true "the box closed with OK" _e2e_no_window '^Timer message!$'
e2e_expect_eq "no snooze from OK" "$(e2e_app_log | grep -c "snoozed $t2")" 0

e2e_signal_app TERM
e2e_wait_exit 10 || e2e_fail "the program did not end on SIGTERM"
e2e_expect_eq "the copy is kept: the two events and the copy" "$(grep -cE '^Event[0-9]+=' "$E2E_INI")" 3
e2e_expect_true "the copy is dated" grep -qE '^[0-9:]{8}=[0-9]{4}-[0-9]{2}-[0-9]{2}$' "$E2E_INI"
dk_stop_notifyd || e2e_fail "the notification server stayed on the bus"
e2e_finish
