# SPDX-License-Identifier: GPL-3.0-or-later
# A logout through the session manager (XSMP, a minimal manager of the test's own). The
# manager asks the program to save; the program saves and goes on running, since the
# logout may still be cancelled (another program's "save changes?"). Cancelled, the alarms
# still ring; when the session really ends, the program saves and ends. A save that fails
# at the request shows its error box only when the manager allows interaction, and at the
# session's end leaves a recovery file instead of hanging.
#
# Under root the program and its manager run as an unprivileged user, so that a read-only
# settings file really cannot be written.
source "$KESTRUN_E2E_LIB"
[ -x "${KESTRUN_XSMP_MANAGER:-}" ] || e2e_fail "KESTRUN_XSMP_MANAGER is not set (ctest sets it)"

if [ "$(id -u)" -eq 0 ]; then
    e2e_need setpriv
    RUN_UID=65534 RUN_GID=65534
    RUN_AS=(setpriv --reuid=$RUN_UID --regid=$RUN_GID --clear-groups)
else
    RUN_UID=$(id -u) RUN_GID=$(id -g)
    RUN_AS=()
fi
e2e_start_display
chmod 755 "$E2E_DIR"
RUN_HOME=$E2E_DIR/home
mkdir -p "$RUN_HOME/runtime" "$E2E_DIR/ice"
chmod 700 "$RUN_HOME/runtime"
chown -R "$RUN_UID:$RUN_GID" "$RUN_HOME" "$E2E_DIR/ice"
RUN_ENV=(env HOME="$RUN_HOME" XDG_RUNTIME_DIR="$RUN_HOME/runtime" XDG_CONFIG_HOME="$RUN_HOME/config"
         XDG_CACHE_HOME="$RUN_HOME/cache" XDG_DATA_HOME="$RUN_HOME/data" ICEAUTHORITY="$E2E_DIR/ice/auth")
export QT_LOGGING_RULES="kestrun.tick.info=true;kestrun.settings.info=true;kestrun.ui.info=true"

# The manager reads commands on its input and says what the client did on its output.
start_manager() {
    coproc SM { exec "${RUN_ENV[@]}" "${RUN_AS[@]}" "$KESTRUN_XSMP_MANAGER" 2>"$E2E_DIR/sm.err"; }
    E2E_PIDS+=("$SM_PID")
    local line
    read -r -t 10 line <&"${SM[0]}" || e2e_fail "the session manager did not start ($(cat "$E2E_DIR/sm.err"))"
    SESSION_ADDRESS=${line#SESSION_MANAGER=}
    e2e_log "session manager at $SESSION_ADDRESS"
}

sm_send() {
    e2e_log "manager <- $1"
    echo "$1" >&"${SM[1]}"
}

# sm_expect TEXT [SECONDS]: reads the manager's reports until TEXT (the whole line).
sm_expect() {
    local want=$1 limit=${2:-$E2E_TIMEOUT} line end=$((SECONDS + ${2:-$E2E_TIMEOUT}))
    while [ "$SECONDS" -lt "$end" ]; do
        read -r -t "$limit" line <&"${SM[0]}" || break
        e2e_log "manager -> $line"
        [ "$line" = "$want" ] && return 0
    done
    return 1
}

start_program() {
    e2e_spawn app "${RUN_ENV[@]}" SESSION_MANAGER="$SESSION_ADDRESS" "${RUN_AS[@]}" "$E2E_EXE"
    E2E_APP_PID=$E2E_LAST_PID
    main_id=$(e2e_wait_window '^Kestrun$' 15 | head -n 1) || e2e_fail "no main window (log: $(e2e_app_log))"
    sm_expect registered || e2e_fail "the program did not register with the session manager (log: $(e2e_app_log))"
}

other_kestrun_window() {
    xdotool search --onlyvisible --name '^Kestrun$' 2>/dev/null | grep -vx "$main_id" | head -n 1
}

error_boxes() {
    e2e_app_log | grep -c "error box Kestrun text: Unable to write to $E2E_INI\\.\$"
}

# --- A logout cancelled, then one that goes through.
e2e_clear_of_midnight
due=$(e2e_time_in 14)
e2e_prepare_app <<INI
[Sound]
Tone1=350
[Events]
Event0=$due 1 0 0 Still here
Event1=$(e2e_time_in 7200) 0 1 0 Later
INI
chown -R "$RUN_UID:$RUN_GID" "$E2E_APP_DIR"
start_manager
start_program
inode=$(stat -c %i "$E2E_INI")
sm_send "save any"
sm_expect "save-done success=1" || e2e_fail "no answer to the request to save (log: $(e2e_app_log))"
e2e_expect_true "the request to save wrote the file" test "$(stat -c %i "$E2E_INI")" != "$inode"
e2e_expect_true "the events are in it" grep -qx "Event0=$due 1 0 0 Still here" "$E2E_INI"
sleep 1
e2e_expect_true "the program goes on while the logout may still be cancelled" e2e_app_running
sm_send cancel
box=$(e2e_wait_window '^Timer message!$' 20 | head -n 1)
e2e_expect_true "after the cancelled logout the alarm still rings" test -n "$box"
e2e_screenshot after-cancel
[ -n "$box" ] && e2e_key "$box" Return
e2e_expect_true "the program is still running" e2e_app_running

# The session really ends: save, then end.
sm_send "save any"
sm_expect "save-done success=1" || e2e_fail "no answer to the second request to save"
sm_send die
e2e_wait_exit 10 || e2e_fail "the program did not end with the session (log: $(e2e_app_log))"
e2e_expect_eq "exit status at the session's end" "$E2E_APP_STATUS" 0
e2e_expect_true "settings written" grep -q '^\[Coords\]' "$E2E_INI"
e2e_expect_true "the event still to come is kept" grep -q ' 0 1 0 Later$' "$E2E_INI"
e2e_expect_true "the log says the session ended" grep -q "the session ended - saved, ending" "$E2E_DIR/app.log"
sm_expect closed 5

# --- A save that fails: a box only where the manager allows one, a recovery file at the end.
e2e_prepare_app <<INI
[Events]
Event0=$(e2e_time_in 7200) 0 1 0 Kept somewhere
INI
chown -R "$RUN_UID:$RUN_GID" "$E2E_APP_DIR"
chmod 444 "$E2E_INI"
cp "$E2E_INI" "$E2E_DIR/ini.before"
start_program
sm_send "save none"
sm_expect "save-done success=1" || e2e_fail "no answer to the request to save without interaction"
e2e_expect_eq "no interaction allowed: no box" "$(error_boxes)" 0
e2e_expect_true "no interaction allowed: no box window" test -z "$(other_kestrun_window)"
sm_send cancel
sm_send "save any"
sm_expect interact-request || e2e_fail "the failed save did not ask to interact (log: $(e2e_app_log))"
e2e_poll "$E2E_TIMEOUT" test -n "$(other_kestrun_window)"
box=$(other_kestrun_window)
e2e_expect_true "interaction allowed: the error box" test -n "$box"
e2e_expect_eq "interaction allowed: its text names the file" "$(error_boxes)" 1
e2e_screenshot error-box-at-logout
[ -n "$box" ] && e2e_key "$box" Return
sm_expect "interact-done cancel=0" || e2e_fail "the interaction was not ended"
sm_expect "save-done success=1" || e2e_fail "no answer after the box"
sm_send die
e2e_wait_exit 5 || e2e_fail "the session's end did not end the program although the save failed (log: $(e2e_app_log))"
e2e_expect_eq "exit status when the save failed" "$E2E_APP_STATUS" 1
recovery=$(ls "$RUN_HOME/config/kestrun"/Kestrun-recovered-*.ini 2>/dev/null | head -n 1)
e2e_expect_true "a recovery file in the per-user folder" test -n "$recovery"
e2e_expect_true "the event is in it" grep -q ' 0 1 0 Kept somewhere$' "$recovery"
e2e_expect_true "the settings file is untouched" cmp -s "$E2E_INI" "$E2E_DIR/ini.before"
sm_send quit
e2e_finish
