# SPDX-License-Identifier: GPL-3.0-or-later
# Snooze under a faked clock (a constant offset from 08:00:50). The alarm of 08:00:55 is
# snoozed for a minute with Alt+S; its copy fires once a minute later in the same run and is
# snoozed again; the second copy is in the settings file after the program ends (dated, in
# [Repeat] and [Events]); started again before its moment, it fires once, and the daily event
# itself does not come back.
source "$KESTRUN_E2E_LIB"
e2e_need faketime

e2e_start_display
e2e_prepare_app <<'INI'
[Sound]
Duration=1
[Alarm]
Snooze=1
[Events]
Event0=08:00:55 1 0 0 Stretch
INI
export QT_LOGGING_RULES="kestrun.tick=true"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"

# faketime runs the program as its child: the signal goes to the program itself.
end_app() {
    local child
    child=$(pgrep -P "$E2E_APP_PID" | head -1)
    kill -s TERM "${child:-$E2E_APP_PID}"
    e2e_wait_exit 10 || e2e_fail "the program did not end"
}
fired() { e2e_app_log | grep -E "fire $1 at " || true; }
_e2e_fired() { [ -n "$(fired "$1")" ]; }
_e2e_snoozed() { [ -n "$(e2e_app_log | grep -E "snoozed $1 for 1 min")" ]; }
# snooze TIME: answers the box of the event of TIME with Alt+S; prints the copy's time.
snooze() {
    local box
    box=$(e2e_wait_window '^Timer message!$' | head -1)
    [ -n "$box" ] || return 1
    # Past the box's first second, in which keys are not taken.
    sleep 1.5
    e2e_key "$box" alt+s >/dev/null
    e2e_poll 5 _e2e_snoozed "$1" || return 1
    e2e_wait_no_window '^Timer message!$' >/dev/null
    e2e_app_log | sed -nE "s/.*snoozed $1 for 1 min: again at ([0-9:]{8}).*/\\1/p" | head -1
}
# a_minute_on TIME1 TIME2: TIME2 is a minute after TIME1, give or take the second the box took.
a_minute_on() {
    local d=$(($(date -d "2026-12-22 $2" +%s) - $(date -d "2026-12-22 $1" +%s)))
    [ "$d" -ge 60 ] && [ "$d" -le 62 ]
}

e2e_spawn app faketime -f '@2026-12-22 08:00:50' "$E2E_EXE"
E2E_APP_PID=$E2E_LAST_PID
e2e_wait_window '^Kestrun$' 15 >/dev/null || e2e_fail "no main window (log: $(e2e_app_log))"
e2e_poll 15 _e2e_fired 08:00:55 || e2e_fail "08:00:55 did not fire (log: $(e2e_app_log))"
e2e_screenshot box
first=$(snooze 08:00:55) || e2e_fail "not snoozed (log: $(e2e_app_log))"
e2e_expect_true "the copy is a minute on ($first)" a_minute_on 08:00:55 "$first"

# The copy fires once at its moment, and is snoozed in turn.
e2e_poll 70 _e2e_fired "$first" || e2e_fail "the snoozed copy did not fire (log: $(e2e_app_log))"
second=$(snooze "$first") || e2e_fail "the copy was not snoozed (log: $(e2e_app_log))"
e2e_expect_true "the second copy is a minute on ($second)" a_minute_on "$first" "$second"
e2e_expect_eq "the copy fired once" "$(fired "$first" | wc -l)" 1
e2e_expect_eq "the daily event fired once" "$(fired 08:00:55 | wc -l)" 1

# The end saves the waiting copy: dated in [Repeat], a line in [Events]; the answered one is gone.
end_app
repeat=$(sed -n '/^\[Repeat\]/,/^\[/p' "$E2E_INI")
e2e_expect_true "[Repeat] dates the copy" grep -qx "$second=2026-12-22" <<<"$repeat"
e2e_expect_true "[Events] holds the copy" grep -qE "^Event[0-9]+=$second 1 0 0 Stretch\$" "$E2E_INI"
e2e_expect_true "the answered copy is not kept" eval "! grep -q '$first' '$E2E_INI'"
e2e_expect_true "[Events] keeps the daily event" grep -qE '^Event[0-9]+=08:00:55 1 0 0 Stretch$' "$E2E_INI"
e2e_expect_eq "[Events] is the last section" "$(grep -E '^\[' "$E2E_INI" | tail -1)" "[Events]"

# Started again during the snooze: the copy fires once at its moment.
start=$(date -d "2026-12-22 $second 8 seconds ago" +'%Y-%m-%d %H:%M:%S')
e2e_spawn app faketime -f "@$start" "$E2E_EXE"
E2E_APP_PID=$E2E_LAST_PID
e2e_wait_window '^Kestrun$' 15 >/dev/null || e2e_fail "no main window after the restart (log: $(e2e_app_log))"
e2e_poll 20 _e2e_fired "$second" || e2e_fail "the kept copy did not fire (log: $(e2e_app_log))"
box=$(e2e_wait_window '^Timer message!$' | head -1)
sleep 1.5
e2e_key "$box" Return >/dev/null
e2e_wait_no_window '^Timer message!$' >/dev/null
sleep 3
e2e_expect_eq "the kept copy fired once" "$(fired "$second" | wc -l)" 1
e2e_expect_eq "the daily event did not fire again" "$(fired 08:00:55 | wc -l)" 0
end_app
e2e_expect_true "the answered copy is gone from the file" eval "! grep -q '$second' '$E2E_INI'"
e2e_expect_true "the daily event stays" grep -qE '^Event[0-9]+=08:00:55 1 0 0 Stretch$' "$E2E_INI"
e2e_finish
