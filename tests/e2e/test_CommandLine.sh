# SPDX-License-Identifier: GPL-3.0-or-later
# The command line: help and version without a display, bad lines changing nothing, and
# add, list, remove and quit with the program running and with none (a changing command
# then starts it in the notification area and hands it the command).
source "$KESTRUN_E2E_LIB"

e2e_start_display
e2e_prepare_app <<'INI'
[Events]
Event0=23:59:58 0 1 0 Before midnight
INI
export XDG_RUNTIME_DIR=$E2E_DIR/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
K=$E2E_EXE
LOCK=$E2E_INI.lock

# run_k ARGS...: runs the command line, sets OUT, ERR and RC.
run_k() {
    OUT=$("$K" "$@" 2>"$E2E_DIR/err") && RC=0 || RC=$?
    ERR=$(cat "$E2E_DIR/err")
}
owner_pid() {
    head -n 1 "$LOCK" 2>/dev/null
}
owner_running() {
    local pid
    pid=$(owner_pid)
    [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null
}
owner_gone() {
    ! owner_running
}

# Help and version need no display; a bad line is a usage error, status 2.
OUT=$(env -u DISPLAY -u WAYLAND_DISPLAY "$K" --help) && RC=0 || RC=$?
e2e_expect_eq "--help status" "$RC" 0
e2e_expect_true "--help names --add" grep -q -- '--add <TIME>' <<<"$OUT"
OUT=$(env -u DISPLAY "$K" --version) && RC=0 || RC=$?
e2e_expect_eq "--version" "$RC:$OUT" "0:kestrun $(sed -n 's/^project(Kestrun VERSION \([0-9.]*\).*/\1/p' "$(dirname "$KESTRUN_E2E_LIB")/../../CMakeLists.txt")"
run_k --frobnicate
e2e_expect_eq "unknown option status" "$RC" 2
e2e_expect_true "unknown option named" grep -q "Unknown option 'frobnicate'" <<<"$ERR"

# Bad input changes nothing and starts nothing.
cp "$E2E_INI" "$E2E_DIR/ini.before"
for bad in "--add 25:00 x" "--add 07:00 --every 99:99:99" "--in soon"; do
    run_k $bad
    e2e_expect_true "'$bad' refused" test "$RC" -ne 0
done
run_k --add 07:00 "$(printf 'x%.0s' $(seq 256))"
e2e_expect_eq "long message refused" "$RC" 1
e2e_expect_true "long message says the limit" grep -q 'at most 255' <<<"$ERR"
e2e_expect_true "nothing started" owner_gone
e2e_expect_true "file untouched" cmp -s "$E2E_INI" "$E2E_DIR/ini.before"

# None running: a list reads the file; a quit has nothing to do.
run_k --list
e2e_expect_eq "list with none running" "$RC:$OUT" "0:23:59:58  daily  till-closed,persistent  Before midnight"
run_k --quit
e2e_expect_eq "quit with none running" "$RC:$OUT" "0:Kestrun is not running."

# None running: a changing command starts the program and hands it the command. The
# events set a minute or two from now fall on today.
left=$((86400 - ($(date +%s) - $(date -d 'today 00:00:00' +%s))))
[ "$left" -lt 200 ] && sleep $((left + 2))
run_k --in 1m tea
e2e_expect_eq "--in with none running" "$RC" 0
e2e_expect_true "--in answered" grep -q '^Added the event at ..:..:..\.' <<<"$OUT"
e2e_poll 5 owner_running || e2e_fail "no program runs after --in (err: $ERR)"
E2E_PIDS+=("$(owner_pid)")
e2e_expect_true "started with --tray" grep -qz -- '--tray' "/proc/$(owner_pid)/cmdline"
tea=$(sed -n 's/^Added the event at \(..:..:..\)\..*/\1/p' <<<"$OUT")

# Running: the list holds the new event, a second one goes in, a taken time is refused.
run_k --list
e2e_expect_true "list before: tea" grep -qE "^$tea  once +- +tea\$" <<<"$OUT"
run_k --in 2m coffee
e2e_expect_eq "--in with the program running" "$RC" 0
run_k --add 7:00 --silent Wake up
e2e_expect_eq "add" "$RC" 0
e2e_expect_true "add answered" grep -q '^Added the event at 07:00:00\.' <<<"$OUT"
run_k --add 07:00:00 again
e2e_expect_eq "taken time" "$RC:$ERR" "1:kestrun: An event already exists at 07:00:00."
e2e_expect_true "an added event is saved at once" grep -qx 'Event[0-9]*=07:00:00 1 0 0 Wake up' "$E2E_INI"
# The rules: weekdays, and a date that does not exist.
run_k --add 09:00 --days sat,sun Lie in
e2e_expect_eq "add on days" "$RC" 0
run_k --list
e2e_expect_true "list shows the days" grep -qE '^09:00:00  sat,sun +persistent +Lie in$' <<<"$OUT"
e2e_expect_true "days saved" grep -qx '09:00:00=Sat,Sun' "$E2E_INI"
run_k --add 10:00 --date 2027-02-30 x
e2e_expect_eq "impossible date" "$RC:$ERR" "1:kestrun: 2027-02-30 is not a date of the calendar."
# Another runtime folder reaches the same program: the lock beside the file names it.
OUT=$(XDG_RUNTIME_DIR=$E2E_DIR "$K" --list --json) && RC=0 || RC=$?
e2e_expect_eq "list from another runtime folder" "$RC" 0
e2e_expect_eq "five events in JSON" "$(python3 -c 'import json,sys; print(len(json.load(sys.stdin)))' <<<"$OUT")" 5
# A plain start, or one with --tray, ends at once and leaves the one program.
pid=$(owner_pid)
"$K" --tray && RC=0 || RC=$?
e2e_expect_eq "second start with --tray" "$RC:$(owner_pid)" "0:$pid"

run_k --remove 07:00
e2e_expect_eq "remove" "$RC:$OUT" "0:Removed the event at 07:00:00."
run_k --remove 07:00
e2e_expect_eq "remove again" "$RC:$ERR" "1:kestrun: No event at 07:00:00."
run_k --list
e2e_expect_true "list after: no 07:00" bash -c "! grep -q '^07:00:00' <<<\"\$1\"" _ "$OUT"
e2e_expect_eq "list after: four events" "$(wc -l <<<"$OUT")" 4
e2e_expect_true "a removed event is saved at once" bash -c "! grep -q '07:00:00' \"\$1\"" _ "$E2E_INI"

# Quit saves and ends the program; only the persistent events stay.
run_k --add 08:15 Kept
run_k --quit
e2e_expect_eq "quit" "$RC:$OUT" "0:Saved; the program ends."
e2e_poll 10 _e2e_gone "$pid" || e2e_fail "--quit did not end the program"
e2e_expect_true "kept event saved" grep -qx 'Event[0-9]*=08:15:00 0 0 0 Kept' "$E2E_INI"
e2e_expect_true "old event kept" grep -qx 'Event[0-9]*=23:59:58 0 1 0 Before midnight' "$E2E_INI"
e2e_expect_true "one-off events not kept" bash -c "! grep -q 'tea\|coffee' \"\$1\"" _ "$E2E_INI"

# Two starts at the same moment on one file: one program, the other start ends with 0.
"$K" --tray >"$E2E_DIR/race1.log" 2>&1 &
race1=$!
"$K" --tray >"$E2E_DIR/race2.log" 2>&1 &
race2=$!
E2E_PIDS+=("$race1" "$race2")
one_left() {
    local n=0
    kill -0 "$race1" 2>/dev/null && n=$((n + 1))
    kill -0 "$race2" 2>/dev/null && n=$((n + 1))
    [ "$n" -eq 1 ]
}
e2e_poll 15 one_left || e2e_fail "racing starts: not exactly one program left"
sleep 1
e2e_expect_true "racing starts: still one program" one_left
if kill -0 "$race1" 2>/dev/null; then wait "$race2"; else wait "$race1"; fi
e2e_expect_eq "racing starts: the other ended with 0" "$?" 0
e2e_expect_true "racing starts: the lock names the one left" kill -0 "$(owner_pid)"
run_k --quit
e2e_expect_eq "racing starts: quit" "$RC" 0
e2e_poll 10 owner_gone || e2e_fail "racing starts: --quit did not end the program"

# The bash completion the package installs offers the options.
source "$(dirname "$KESTRUN_E2E_LIB")/../../resources/kestrun.bash"
COMP_WORDS=(kestrun --re)
COMP_CWORD=1
_kestrun
e2e_expect_eq "completion of --re" "${COMPREPLY[*]}" "--remove"
COMP_WORDS=(kestrun --li)
_kestrun
e2e_expect_eq "completion of --li" "${COMPREPLY[*]}" "--list"
e2e_finish
