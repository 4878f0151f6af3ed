# Snooze under a faked clock (a constant offset from 08:00:50): the alarm of 08:00:55 is
# snoozed for a minute with Alt+S; the copy is in the settings file after the program ends
# (dated, in [Repeat] and [Events]); started again before its moment, it fires once, and the
# daily event itself does not come back.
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

e2e_spawn app faketime -f '@2026-12-22 08:00:50' "$E2E_EXE"
E2E_APP_PID=$E2E_LAST_PID
e2e_wait_window '^Kestrun$' 15 >/dev/null || e2e_fail "no main window (log: $(e2e_app_log))"
e2e_poll 15 _e2e_fired 08:00:55 || e2e_fail "08:00:55 did not fire (log: $(e2e_app_log))"
box=$(e2e_wait_window '^Timer message!$' | head -1)
[ -n "$box" ] || e2e_fail "no alarm box"
# Past the box's first second, in which keys are not taken.
sleep 1.5
e2e_screenshot box
e2e_key "$box" alt+s
e2e_poll 5 eval '[ -n "$(e2e_app_log | grep -E "snoozed 08:00:55 for 1 min")" ]' ||
    e2e_fail "not snoozed (log: $(e2e_app_log))"
again=$(e2e_app_log | sed -nE 's/.*snoozed 08:00:55 for 1 min: again at ([0-9:]{8}).*/\1/p' | head -1)
case "$again" in
    08:01:5[5-9]) e2e_expect_true "the copy is a minute on ($again)" true ;;
    *) e2e_expect_eq "the copy is a minute on" "$again" "08:01:56" ;;
esac
e2e_wait_no_window '^Timer message!$' >/dev/null
e2e_expect_true "the box is gone" _e2e_no_window '^Timer message!$'

# The end saves it: dated in [Repeat], a line in [Events].
end_app
repeat=$(sed -n '/^\[Repeat\]/,/^\[/p' "$E2E_INI")
e2e_expect_true "[Repeat] dates the copy" grep -qx "$again=2026-12-22" <<<"$repeat"
e2e_expect_true "[Events] holds the copy" grep -qE "^Event[0-9]+=$again 1 0 0 Stretch\$" "$E2E_INI"
e2e_expect_true "[Events] keeps the daily event" grep -qE '^Event[0-9]+=08:00:55 1 0 0 Stretch$' "$E2E_INI"
e2e_expect_eq "[Events] is the last section" "$(grep -E '^\[' "$E2E_INI" | tail -1)" "[Events]"

# Started again during the snooze: the copy fires once at its moment.
mv "$E2E_DIR/app.log" "$E2E_DIR/app-first.log"
e2e_spawn app faketime -f '@2026-12-22 08:01:45' "$E2E_EXE"
E2E_APP_PID=$E2E_LAST_PID
e2e_wait_window '^Kestrun$' 15 >/dev/null || e2e_fail "no main window after the restart (log: $(e2e_app_log))"
e2e_poll 20 _e2e_fired "$again" || e2e_fail "the snoozed copy did not fire (log: $(e2e_app_log))"
box=$(e2e_wait_window '^Timer message!$' | head -1)
sleep 1.5
e2e_key "$box" Return
e2e_wait_no_window '^Timer message!$' >/dev/null
sleep 3
e2e_expect_eq "the copy fired once" "$(fired "$again" | wc -l)" 1
e2e_expect_eq "the daily event did not fire again" "$(fired 08:00:55 | wc -l)" 0
end_app
e2e_expect_true "the answered copy is gone from the file" eval "! grep -q '$again' '$E2E_INI'"
e2e_expect_true "the daily event stays" grep -qE '^Event[0-9]+=08:00:55 1 0 0 Stretch$' "$E2E_INI"
e2e_finish
