# Someone types into another window while an alarm falls due: the box comes up and
# takes the focus, but the keys that follow in its first second (spaces and Enter among
# them) do not answer it. It stays open; then a key or the mouse answers it as usual.
source "$KESTRUN_E2E_LIB"
e2e_need xev

e2e_clear_of_midnight
due_at=$(($(date +%s) + 6))
due=$(date -d "@$due_at" +%H:%M:%S)
e2e_start_display
e2e_prepare_app <<INI
[Sound]
Duration=1
[Events]
Event0=$due 1 0 0 Typed over
Event1=$(date -d "@$((due_at + 8))" +%H:%M:%S) 1 0 0 Answered by the mouse
INI
export QT_LOGGING_RULES="kestrun.tick.info=true"
e2e_start_app
main=$(e2e_wait_window '^Kestrun$' 15 | head -n 1) || e2e_fail "no main window (log: $(e2e_app_log))"

# The other window: xev takes every key and does nothing with it.
e2e_spawn xev xev -geometry 400x200+20+20
target=$(e2e_wait_window '^Event Tester$' | head -n 1) || e2e_fail "no window to type into"
e2e_activate "$target" || e2e_fail "cannot focus the window to type into"

# Type from a second before the due second until half a second after it, a key each
# 80 ms: words, spaces and line ends, the last few after the box has come up.
while [ "$(date +%s%N)" -lt $(((due_at - 1) * 1000000000)) ]; do sleep 0.02; done
words=(call me at ten $'\n')
i=0
while [ "$(date +%s%N)" -lt $((due_at * 1000000000 + 600000000)) ]; do
    timeout 5 xdotool type --delay 80 "${words[i % 5]} "
    i=$((i + 1))
done
typed_until=$(date +%s%N)
e2e_log "typed $i words"
e2e_expect_true "typing went on past the due second" test "$typed_until" -gt $((due_at * 1000000000 + 500000000))

e2e_poll 3 grep -q "fire $due at" "$E2E_DIR/app.log" || e2e_fail "the alarm did not fire (log: $(e2e_app_log))"
box=$(xdotool search --onlyvisible --name '^Timer message!$' 2>/dev/null | head -n 1)
[ -n "$box" ] || e2e_fail "the keys typed into the other window answered the box"
e2e_expect_true "the box is still open after the typing" e2e_viewable "$box"
e2e_expect_true "the keys reached the box" bash -c "xdotool getactivewindow | grep -qx '$box'"
e2e_screenshot typed-over

# After its first second the box answers Enter as any box does.
sleep 1
e2e_key "$box" Return
e2e_wait_no_window '^Timer message!$' 5
e2e_expect_true "Enter answers the box after a second" _e2e_no_window '^Timer message!$'

# The mouse works at once: a click on OK within the first second answers the next box.
box=$(e2e_wait_window '^Timer message!$' 10 | head -n 1) || e2e_fail "the second alarm did not fire"
read -r bx by bw bh < <(e2e_geometry "$box")
# OK sits at the bottom right of the box.
e2e_click $((bx + bw - 50)) $((by + bh - 22))
e2e_wait_no_window '^Timer message!$' 1
e2e_expect_true "a click on OK answers the box at once" _e2e_no_window '^Timer message!$'
e2e_expect_true "program still running" e2e_app_running
e2e_finish
