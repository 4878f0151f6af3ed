# SPDX-License-Identifier: GPL-3.0-or-later
# Someone types into another program's window while an alarm falls due: the box comes up
# on top and asks for attention, but never takes the keyboard, so every key reaches the
# window it was typed into and the box stays open. Given the focus (as Alt+Tab or a click
# gives it), the box ignores keys for a second from then, not from its showing. Two
# stacked boxes: Enter held to answer the top one does not auto-repeat into the one below.
# The mouse answers a box at once.
source "$KESTRUN_E2E_LIB"
e2e_need xev

e2e_clear_of_midnight
due_at=$(($(date +%s) + 6))
at() { date -d "@$((due_at + $1))" +%H:%M:%S; }
due=$(at 0)
e2e_start_display
e2e_prepare_app <<INI
[Sound]
Duration=1
[Events]
Event0=$due 1 0 0 Typed over
Event1=$(at 13) 1 0 0 Lower box
Event2=$(at 14) 1 0 0 Upper box
INI
export QT_LOGGING_RULES="kestrun.tick.info=true;kestrun.ui.debug=true"
e2e_start_app
main=$(e2e_wait_window '^Kestrun$' 15 | head -n 1) || e2e_fail "no main window (log: $(e2e_app_log))"

# The other window: xev logs every key it gets and does nothing with it.
e2e_spawn xev xev -event keyboard -geometry 400x200+20+20
target=$(e2e_wait_window '^Event Tester$' | head -n 1) || e2e_fail "no window to type into"
e2e_activate "$target" || e2e_fail "cannot focus the window to type into"
keys_in_target() { grep -c '^KeyPress event' "$E2E_DIR/xev.log"; }

# A sentence typed from a second before the due second, a key each 120 ms for 7 s
# (xdotool waits half its delay after each press and each release).
sentence="please call me back at ten about the parcel and the letters."
while [ "$(date +%s%N)" -lt $(((due_at - 1) * 1000000000)) ]; do sleep 0.02; done
timeout 15 xdotool type --delay 240 "$sentence"
typed_until=$(date +%s%N)
e2e_expect_true "typing went on for seconds after the due second" \
    test "$typed_until" -gt $(((due_at + 5) * 1000000000))

e2e_poll 3 grep -q "fire $due at" "$E2E_DIR/app.log" || e2e_fail "the alarm did not fire (log: $(e2e_app_log))"
e2e_poll 2 test "$(keys_in_target)" -ge ${#sentence}
e2e_expect_eq "the other window got every key" "$(keys_in_target)" ${#sentence}
box=$(xdotool search --onlyvisible --name '^Timer message!$' 2>/dev/null | head -n 1)
[ -n "$box" ] || e2e_fail "the keys typed into the other window answered the box ($(grep 'alarm box' "$E2E_DIR/app.log" | grep -v drops | tr '\n' ';'))"
e2e_expect_true "the box is still open after the typing" e2e_viewable "$box"
e2e_expect_eq "the other window kept the focus" "$(xdotool getactivewindow)" "$target"
e2e_expect_eq "the box is on top" "$(e2e_stacking | tail -n 1)" "$box"
# The urgency flag (256) is the first word of WM_HINTS.
urgent() {
    local flags
    flags=$(xprop -id "$1" -f WM_HINTS 32c ' $0' WM_HINTS 2>/dev/null | awk '{ print $2 }')
    [ -n "$flags" ] && [ $((flags & 256)) -ne 0 ]
}
e2e_expect_true "the box asks for attention" urgent "$box"
e2e_screenshot typed-over

# Given the focus seconds after it came up, the box still ignores keys for a second.
e2e_activate "$box" || e2e_fail "cannot focus the box"
timeout 5 xdotool key Return
not_urgent() { ! urgent "$1"; }
e2e_poll 2 not_urgent "$box"
e2e_expect_true "the box with the focus asks for attention no more" not_urgent "$box"
sleep 0.3
e2e_expect_true "a key just after the box got the focus does not answer it" e2e_viewable "$box"
sleep 1
timeout 5 xdotool key Return
e2e_wait_no_window '^Timer message!$' 5
e2e_expect_true "Enter answers the box a second after it got the focus" _e2e_no_window '^Timer message!$'

# Two stacked boxes. The lower one has the focus when the upper one comes, so the upper
# takes it; Enter held on the upper one answers it and nothing else.
lower=$(e2e_wait_window '^Timer message!$' 15 | head -n 1) || e2e_fail "the lower box did not come"
e2e_activate "$lower" || e2e_fail "cannot focus the lower box"
boxes=$(e2e_wait_windows '^Timer message!$' 2 5) || e2e_fail "the upper box did not come"
upper=$(echo "$boxes" | grep -vx "$lower" | head -n 1)
e2e_poll 3 test "$(xdotool getactivewindow)" = "$upper"
e2e_expect_eq "the upper box took the focus from the lower one" "$(xdotool getactivewindow)" "$upper"
sleep 1.2
timeout 5 xdotool keydown Return
sleep 1.5
timeout 5 xdotool keyup Return
e2e_poll 2 bash -c "! xwininfo -id '$upper' 2>/dev/null | grep -q IsViewable"
e2e_expect_true "Enter answered the upper box" bash -c "! xwininfo -id '$upper' 2>/dev/null | grep -q IsViewable"
e2e_expect_true "its repeats did not answer the lower box" e2e_viewable "$lower"
e2e_log "focus after the upper box: $(xdotool getactivewindow) (lower $lower)"

# The mouse works at once.
read -r bx by bw bh < <(e2e_geometry "$lower")
# OK sits at the bottom right of the box.
e2e_click $((bx + bw - 50)) $((by + bh - 22))
e2e_wait_no_window '^Timer message!$' 2
e2e_expect_true "a click on OK answers the box at once" _e2e_no_window '^Timer message!$'
e2e_expect_true "program still running" e2e_app_running
e2e_finish
