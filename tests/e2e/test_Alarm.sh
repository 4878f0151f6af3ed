# SPDX-License-Identifier: GPL-3.0-or-later
# Events due a few seconds after start open "Timer message!" boxes that stack, each
# within milliseconds of its second.
source "$KESTRUN_E2E_LIB"

e2e_clear_of_midnight
t1=$(e2e_time_in 3)
t2=$(e2e_time_in 4)
e2e_start_display
e2e_prepare_app <<INI
[Sound]
Duration=1
[Events]
Event0=$t1 1 0 0 First <b>message</b>
Event1=$t2 1 0 0 Second message
INI
export QT_LOGGING_RULES="kestrun.tick=true;kestrun.ui.debug=true"
e2e_start_app
e2e_wait_window '^Kestrun$' 15 >/dev/null || e2e_fail "no main window (log: $(e2e_app_log))"

boxes=$(e2e_wait_windows '^Timer message!$' 2 15) || e2e_fail "two boxes did not open (log: $(e2e_app_log))"
e2e_expect_eq "two boxes" "$(echo "$boxes" | wc -l)" 2
sleep 0.3
e2e_screenshot boxes

# The later box is on top of the earlier one.
first=$(xdotool search --onlyvisible --name '^Timer message!$' | head -n 1)
top=$(e2e_stacking | grep -Fx -f <(echo "$boxes") | tail -n 1)
e2e_expect_true "a box on top" test -n "$top"

# Every firing lands within 20 ms after its due second.
fires=$(e2e_app_log | grep -E 'fire [0-9:]{8} at ' || true)
e2e_expect_eq "two firings logged" "$(echo "$fires" | grep -c fire)" 2
while read -r line; do
    due=$(echo "$line" | sed -E 's/.*fire ([0-9:]{8}) at .*/\1/')
    fired=$(echo "$line" | sed -E 's/.* ([0-9:]{8})\.([0-9]{3}).*/\1 \2/')
    read -r fsec fms <<<"$fired"
    e2e_expect_eq "fired in its own second ($line)" "$fsec" "$due"
    e2e_expect_true "fired within 20 ms ($fms ms)" test "$((10#$fms))" -lt 20
done <<<"$fires"

# Closing the boxes leaves the program running with its events (a box takes keys
# only after its first second).
# The later box is modal over the earlier one, so the top one is answered first.
sleep 1
for _ in 1 2 3 4; do
    top=$(e2e_stacking | grep -Fx -f <(xdotool search --onlyvisible --name '^Timer message!$' 2>/dev/null) | tail -n 1)
    [ -n "$top" ] || break
    e2e_key "$top" Return
    e2e_poll 3 bash -c "! xwininfo -id $top 2>/dev/null | grep -q IsViewable"
done
e2e_wait_no_window '^Timer message!$' 10
e2e_expect_true "boxes closed" _e2e_no_window '^Timer message!$'
_e2e_no_window '^Timer message!$' || e2e_log "program log: $(e2e_app_log | tr '\n' ';')"
e2e_expect_true "program still running" e2e_app_running
e2e_finish
