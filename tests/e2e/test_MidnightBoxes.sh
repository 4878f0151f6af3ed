# SPDX-License-Identifier: GPL-3.0-or-later
# Boxes left open across midnight: the program's clock starts at 23:59:50 (faketime).
# The box of 23:59:55 stays open while the day changes and 00:00:05 opens on top; once
# both are closed, nothing fires a second time and the periodic event keeps its rhythm.
source "$KESTRUN_E2E_LIB"
e2e_need faketime

e2e_start_display
e2e_prepare_app <<'INI'
[Events]
Event0=23:59:55 1 0 0 before midnight
Event1=00:00:05 1 0 0 after midnight
Event2=00:00:02 1 0 1 00:00:05 periodic
INI
export QT_LOGGING_RULES="kestrun.tick=true"
# A constant offset: the faked clock runs at the real rate from 23:59:50. The faking library
# is preloaded ahead of a sanitizer's runtime, which must not refuse that.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
e2e_spawn app faketime -f '@2026-12-22 23:59:50' "$E2E_EXE"
E2E_APP_PID=$E2E_LAST_PID
e2e_wait_window '^Kestrun$' 15 >/dev/null || e2e_fail "no main window (log: $(e2e_app_log))"

fired() { e2e_app_log | grep -E "fire $1 at " || true; }
_e2e_fired() { [ -n "$(fired "$1")" ]; }

e2e_poll 25 _e2e_fired 00:00:05 || e2e_fail "00:00:05 did not fire (log: $(e2e_app_log))"
e2e_expect_true "the first box is still open" _e2e_has_windows '^Timer message!$' 2
e2e_screenshot boxes
sleep 4

# Close every box, top first (about 00:00:10); the periodic ones keep coming meanwhile.
_e2e_close_boxes() {
    local b
    for b in $(xdotool search --onlyvisible --name '^Timer message!$' 2>/dev/null | tac); do
        e2e_key "$b" Return >/dev/null 2>&1
    done
    _e2e_no_window '^Timer message!$'
}
e2e_poll 5 _e2e_close_boxes
# Past 00:00:22, the periodic event's fifth second.
e2e_poll 20 eval '[ -n "$(e2e_app_log | grep -E "at 2026-12-23 00:00:2[2-9]")" ]' ||
    e2e_fail "no firing after 00:00:22 (log: $(e2e_app_log))"
sleep 2

e2e_expect_eq "23:59:55 fired once" "$(fired 23:59:55 | wc -l)" 1
e2e_expect_eq "00:00:05 fired once" "$(fired 00:00:05 | wc -l)" 1
# The periodic event: 00:00:02, 07, 12, 17, 22, each in its own second.
seconds=$(fired 00:00:02 | sed -E 's/.* 00:00:([0-9]{2})\.[0-9]{3}.*/\1/' | tr '\n' ' ')
case "$seconds" in
    "02 07 12 17 22 "|"02 07 12 17 22 27 ") e2e_expect_true "periodic once a period ($seconds)" true ;;
    *) e2e_expect_eq "periodic once a period" "$seconds" "02 07 12 17 22 " ;;
esac
e2e_expect_true "program still running" e2e_app_running
e2e_finish
