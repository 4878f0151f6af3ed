# SPDX-License-Identifier: GPL-3.0-or-later
# An event for Monday to Friday fires on a Friday and not on the Saturday after; one for
# the weekend fires on that Saturday. The program's clock starts on Friday 2026-12-25 at
# 23:59:50 (faketime), the rules come from the settings file's Repeat section.
source "$KESTRUN_E2E_LIB"
e2e_need faketime

e2e_start_display
e2e_prepare_app <<'INI'
[Sound]
Duration=1
[Repeat]
23:59:55=Mon,Tue,Wed,Thu,Fri
00:00:04=Mon,Tue,Wed,Thu,Fri
00:00:06=Sat,Sun
[Events]
Event0=00:00:04 1 0 0 weekdays after midnight
Event1=00:00:06 1 0 0 weekend after midnight
Event2=23:59:55 1 0 0 weekdays before midnight
INI
export QT_LOGGING_RULES="kestrun.tick=true"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
e2e_spawn app faketime -f '@2026-12-25 23:59:50' "$E2E_EXE"
E2E_APP_PID=$E2E_LAST_PID
e2e_wait_window '^Kestrun$' 15 >/dev/null || e2e_fail "no main window (log: $(e2e_app_log))"
sleep 0.5
e2e_screenshot friday-list

fired() { e2e_app_log | grep -E "fire $1 at " || true; }
_e2e_fired() { [ -n "$(fired "$1")" ]; }
# Each box is answered as it comes.
_e2e_answer() {
    local b
    for b in $(xdotool search --onlyvisible --name '^Timer message!$' 2>/dev/null | tac); do
        e2e_key "$b" Return >/dev/null 2>&1
    done
    return 1
}

e2e_poll 15 _e2e_fired 23:59:55 || e2e_fail "the Friday event did not fire (log: $(e2e_app_log))"
e2e_expect_true "fired on the Friday" eval '[ -n "$(fired 23:59:55 | grep "at 2026-12-25 23:59:5")" ]'
sleep 1.5
e2e_poll 3 _e2e_answer
e2e_poll 15 _e2e_fired 00:00:06 || e2e_fail "the weekend event did not fire (log: $(e2e_app_log))"
e2e_expect_true "weekend event on the Saturday" eval '[ -n "$(fired 00:00:06 | grep "at 2026-12-26 00:00:0")" ]'
sleep 1.5
e2e_poll 3 _e2e_answer
# Well past 00:00:04 of the Saturday.
sleep 2
e2e_screenshot saturday-list
e2e_expect_eq "Monday-to-Friday event not on the Saturday" "$(fired 00:00:04 | wc -l)" 0
e2e_expect_eq "the Friday event once" "$(fired 23:59:55 | wc -l)" 1
e2e_expect_true "program still running" e2e_app_running
e2e_finish
