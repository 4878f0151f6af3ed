# SPDX-License-Identifier: GPL-3.0-or-later
# Saves that cannot be written: a read-only directory, a read-only file, a file-size
# limit and a full disk. Each shows the error box with the file's full path, leaves the
# old file byte for byte, and the program keeps running with its events, which a later
# save (once the fault is gone) writes out.
#
# When the program must end (SIGTERM, SIGHUP) nobody can answer a box: a save that fails
# then keeps what the program holds in a recovery file in the per-user folder, the log
# says where, the program ends at once, and the next start says where the file is. A
# settings file that cannot be read at all (mode 000, a folder) is said at start and never
# written over.
#
# Root writes through any permission, so under root the program runs as an unprivileged
# user; anyone else runs it as themselves.
source "$KESTRUN_E2E_LIB"
e2e_need prlimit cmp

if [ "$(id -u)" -eq 0 ]; then
    e2e_need setpriv
    RUN_UID=65534
    RUN_GID=65534
    RUN_AS=(setpriv --reuid=$RUN_UID --regid=$RUN_GID --clear-groups)
else
    RUN_UID=$(id -u)
    RUN_GID=$(id -g)
    RUN_AS=()
fi

# Events far from now, so that none fires during the test; long messages make the file
# larger than the file-size limit below.
long=$(printf 'Lorem ipsum dolor sit amet %.0s' 1 2 3 4 5 6 7)
make_ini() {
    echo '; hand-written'
    echo '[Sound]'
    echo 'Tone1=350'
    echo '[Events]'
    local i
    for i in 0 1 2 3 4 5 6 7 8 9; do
        echo "Event$i=$(e2e_time_in $((6 * 3600 + i * 60))) 0 1 0 Event $i $long"
    done
}

e2e_start_display
# The unprivileged program must reach its copy, and gets a home of its own.
chmod 755 "$E2E_DIR"
RUN_HOME=$E2E_DIR/home
mkdir -p "$RUN_HOME/runtime"
chmod 700 "$RUN_HOME/runtime"
chown -R "$RUN_UID:$RUN_GID" "$RUN_HOME"
export QT_LOGGING_RULES="kestrun.ui.info=true;kestrun.settings.info=true"

# start_unprivileged [PREFIX...]: the prepared program as the unprivileged user,
# started through PREFIX (a shell snippet that ends with exec "$@").
start_unprivileged() {
    e2e_spawn app env HOME="$RUN_HOME" XDG_RUNTIME_DIR="$RUN_HOME/runtime" \
        XDG_CONFIG_HOME="$RUN_HOME/config" XDG_CACHE_HOME="$RUN_HOME/cache" XDG_DATA_HOME="$RUN_HOME/data" \
        "$@" "${RUN_AS[@]}" "$E2E_EXE"
    E2E_APP_PID=$E2E_LAST_PID
}

# The box that is not the main window.
other_kestrun_window() {
    xdotool search --onlyvisible --name '^Kestrun$' 2>/dev/null | grep -vx "$main_id" | head -n 1
}

error_boxes() {
    e2e_app_log | grep -c "error box Kestrun text: Unable to write to $E2E_INI\.\$"
}

# expect_error_box CASE HOW COUNT: after a save triggered by HOW, an error box captioned
# "Kestrun" that names the full path (the COUNT-th so far), the old file unchanged, and
# the main window still there once the box is answered.
expect_error_box() {
    local case=$1 how=$2 count=$3 shot=${4:-} box
    e2e_poll "$E2E_TIMEOUT" _e2e_has_windows '^Kestrun$' 2
    box=$(other_kestrun_window)
    [ -n "$shot" ] && sleep 0.3 && e2e_screenshot "${case// /-}"
    e2e_expect_true "$case, $how: an error box captioned Kestrun" test -n "$box"
    if [ -n "$box" ]; then
        e2e_expect_true "$case, $how: the box is a dialog" \
            bash -c "xprop -id $box _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DIALOG"
    fi
    e2e_poll 5 test "$(error_boxes)" -ge "$count"
    e2e_expect_eq "$case, $how: the box's text names the full path" "$(error_boxes)" "$count"
    e2e_expect_true "$case, $how: old file byte for byte" cmp -s "$E2E_INI" "$E2E_DIR/ini.before"
    e2e_expect_true "$case, $how: no temporary file left" \
        bash -c "[ -z \"\$(ls -A '$E2E_APP_DIR' | grep -v -e '^kestrun\$' -e '^Kestrun.hlp\$' -e '^Kestrun.ini\$' -e '^Kestrun.ini.lock\$' -e '^filler\$')\" ]"
    [ -n "$box" ] && e2e_key "$box" Return
    e2e_poll 5 _e2e_no_window_except_main
    e2e_expect_true "$case, $how: box closed" _e2e_no_window_except_main
    e2e_expect_true "$case, $how: program still running" e2e_app_running
    e2e_expect_true "$case, $how: main window still shown" e2e_viewable "$main_id"
}

_e2e_no_window_except_main() {
    [ -z "$(other_kestrun_window)" ]
}

save_from_menu() {
    # The menu opens on Sound...; Save Options is two items down (items added later go
    # below it).
    e2e_key "$main_id" alt+o
    sleep 0.3
    timeout "$E2E_TIMEOUT" xdotool key --clearmodifiers Down Down Return
}

# run_case NAME SETUP RESTORE [PREFIX...]: SETUP makes saving fail, RESTORE mends it.
run_case() {
    local case=$1 setup=$2 restore=$3
    shift 3
    e2e_log "--- $case"
    e2e_prepare_app < <(make_ini)
    chown -R "$RUN_UID:$RUN_GID" "$E2E_APP_DIR"
    $setup
    cp "$E2E_INI" "$E2E_DIR/ini.before"
    start_unprivileged "$@"
    main_id=$(e2e_wait_window '^Kestrun$' 15 | head -n 1) || e2e_fail "$case: no main window (log: $(e2e_app_log))"
    e2e_poll 5 e2e_viewable "$main_id"
    sleep 0.5
    # A fault that comes only once the program runs (it picked its settings file at start).
    [ -n "${LATE_SETUP:-}" ] && $LATE_SETUP

    save_from_menu
    expect_error_box "$case" "Save Options" 1 shot
    # Closing the window saves too; when that fails the window stays.
    e2e_key "$main_id" alt+F4
    expect_error_box "$case" "closing the window" 2

    # With the fault gone the program writes the events it still holds, and closes.
    $restore
    e2e_key "$main_id" alt+F4
    e2e_wait_exit 10 || e2e_fail "$case: the program did not end once the save worked (log: $(e2e_app_log))"
    e2e_expect_eq "$case: exit status" "$E2E_APP_STATUS" 0
    e2e_expect_true "$case: settings written at last" grep -q '^\[Coords\]' "$E2E_INI"
    e2e_expect_eq "$case: every event written" "$(grep -c '^Event[0-9]=.* 0 1 0 Event [0-9] Lorem' "$E2E_INI")" 10
    e2e_expect_true "$case: comment kept" grep -qx '; hand-written' "$E2E_INI"
    e2e_expect_true "$case: no crash report" bash -c "! grep -q -e 'Sanitizer' -e 'runtime error' '$E2E_DIR/app.log'"
    cp "$E2E_DIR/app.log" "$E2E_DIR/app-${case// /-}.log"
}

read_only_dir() { chmod 555 "$E2E_APP_DIR"; }
writable_dir() { chmod 755 "$E2E_APP_DIR"; }
read_only_file() { chmod 444 "$E2E_INI"; }
writable_file() { chmod 644 "$E2E_INI"; }
no_setup() { :; }
# Only the soft limit is set, so that the program's own user may lift it again (root may
# not be allowed to change another user's limits).
lift_size_limit() {
    "${RUN_AS[@]}" prlimit --pid "$E2E_APP_PID" --fsize=unlimited:
}

# A folder that is read-only at start moves the settings to the user's config folder; one
# that turns read-only while the program runs fails the save.
LATE_SETUP=read_only_dir run_case "read-only directory" no_setup writable_dir
run_case "read-only file" read_only_file writable_file
# The file is larger than the limit of one block. The shell keeps SIGXFSZ's default
# action: the program itself must ignore it, or the kernel ends it in the middle of the save.
[ "$(make_ini | wc -c)" -gt 2048 ] || e2e_fail "the settings file is too small for the size limit"
run_case "file-size limit" no_setup lift_size_limit bash -c 'ulimit -S -f 1 && exec "$@"' limit

# --- Ends nobody can answer
RECOVERY_DIR=$RUN_HOME/config/kestrun

recovery_files() {
    ls "$RECOVERY_DIR"/Kestrun-recovered-*.ini 2>/dev/null
}

notice_boxes() {
    e2e_app_log | grep "notice box Kestrun text: $1" | wc -l
}

# answer_notice CASE TEXT: a box other than the main window whose text has TEXT; Return closes it.
answer_notice() {
    local case=$1 text=$2 box
    e2e_poll "$E2E_TIMEOUT" _e2e_has_windows '^Kestrun$' 2
    e2e_poll 5 test "$(notice_boxes "$text")" -ge 1
    e2e_expect_eq "$case: one box at start saying: $text" "$(notice_boxes "$text")" 1
    box=$(other_kestrun_window)
    e2e_expect_true "$case: the box is shown" test -n "$box"
    sleep 0.3
    e2e_screenshot "${case//[ ,]/-}-box"
    [ -n "$box" ] && e2e_key "$box" Return
    e2e_poll 5 _e2e_no_window_except_main
}

# enter_event TIME MESSAGE: a persistent event through the Event Parameters dialog, left
# in the open session (nothing saves it before the end).
enter_event() {
    local dialog
    e2e_key "$main_id" alt+n
    dialog=$(e2e_wait_window '^Event Parameters$' | head -n 1) || e2e_fail "no Event Parameters dialog"
    e2e_key "$dialog" ctrl+a
    timeout "$E2E_TIMEOUT" xdotool type --delay 30 "${1//:/}"
    timeout "$E2E_TIMEOUT" xdotool key --clearmodifiers Tab
    timeout "$E2E_TIMEOUT" xdotool type --delay 30 "$2"
    # Message, Silent, Till Message Closed, Disable, Persistent.
    timeout "$E2E_TIMEOUT" xdotool key --clearmodifiers Tab Tab Tab Tab space Return
    e2e_wait_no_window '^Event Parameters$' || e2e_fail "the dialog did not close"
}

# forced_end_case NAME SIGNAL SETUP RESTORE FILE_EVENTS [unreadable]: SETUP makes the save
# fail (and, with "unreadable", the load too); SIGNAL must end the program within 5 s all
# the same, keeping the FILE_EVENTS events read and the one entered in the run.
forced_end_case() {
    local case=$1 sig=$2 setup=$3 restore=$4 file_events=$5 kind=${6:-}
    e2e_log "--- $case, $sig"
    e2e_prepare_app < <(make_ini)
    chown -R "$RUN_UID:$RUN_GID" "$E2E_APP_DIR"
    rm -rf "$RECOVERY_DIR"
    $setup
    ls -ld "$E2E_INI" >"$E2E_DIR/mode.before"
    [ -f "$E2E_INI" ] && cp "$E2E_INI" "$E2E_DIR/ini.before"
    start_unprivileged
    main_id=$(e2e_wait_window '^Kestrun$' 15 | head -n 1) || e2e_fail "$case: no main window (log: $(e2e_app_log))"
    e2e_poll 5 e2e_viewable "$main_id"
    if [ "$kind" = unreadable ]; then
        answer_notice "$case" "The settings file $E2E_INI cannot be read: "
    fi
    local entered
    entered=$(e2e_time_in 7200)
    enter_event "$entered" "Entered in this run"
    sleep 0.5
    e2e_signal_app "$sig"
    if ! e2e_wait_exit 5; then
        e2e_expect_true "$case: $sig ends the program within 5 s although the save fails" false
        e2e_signal_app KILL
        e2e_wait_exit 5
        return
    fi
    e2e_expect_eq "$case: exit status after $sig" "$E2E_APP_STATUS" 1
    e2e_expect_eq "$case: one recovery file" "$(recovery_files | wc -l)" 1
    local recovery
    recovery=$(recovery_files | head -n 1)
    e2e_expect_eq "$case: the events read are in the recovery file" \
        "$(grep -c '^Event[0-9]*=.* 0 1 0 Event [0-9] Lorem' "$recovery" 2>/dev/null)" "$file_events"
    e2e_expect_true "$case: the event entered in the run is in the recovery file" \
        grep -qE "^Event[0-9]+=$entered 0 0 0 Entered in this run\$" "$recovery"
    e2e_expect_eq "$case: the recovery file is the user's own" "$(stat -c '%u %a' "$recovery" 2>/dev/null)" "$RUN_UID 600"
    e2e_expect_true "$case: the log says where it is" grep -qF "what the program held is in $recovery" "$E2E_DIR/app.log"
    e2e_expect_eq "$case: the settings file's mode untouched" "$(ls -ld "$E2E_INI")" "$(cat "$E2E_DIR/mode.before")"
    [ -f "$E2E_DIR/ini.before" ] &&
        e2e_expect_true "$case: the settings file byte for byte" cmp -s "$E2E_INI" "$E2E_DIR/ini.before"
    rm -f "$E2E_DIR/ini.before"
    cp "$E2E_DIR/app.log" "$E2E_DIR/app-${case// /-}-$sig.log"

    # The next start says where the recovery file is, once.
    $restore
    start_unprivileged
    main_id=$(e2e_wait_window '^Kestrun$' 15 | head -n 1) || e2e_fail "$case: no main window at the next start"
    answer_notice "$case, next start" "When Kestrun last had to end, it could not save its settings file $E2E_INI\..*$recovery"
    e2e_signal_app TERM
    e2e_wait_exit 10 || e2e_fail "$case: the next start did not end on SIGTERM"
    e2e_expect_eq "$case, next start: ends with 0 once the save works" "$E2E_APP_STATUS" 0
}

unreadable_file() { chmod 000 "$E2E_INI"; }
ini_folder() { rm -f "$E2E_INI"; mkdir "$E2E_INI"; chown "$RUN_UID:$RUN_GID" "$E2E_INI"; }
no_ini_folder() { rmdir "$E2E_INI"; }

forced_end_case "read-only file" TERM read_only_file writable_file 10
forced_end_case "unreadable file" TERM unreadable_file writable_file 0 unreadable
forced_end_case "folder named Kestrun.ini" HUP ini_folder no_ini_folder 0 unreadable

# A full disk: a small file system of its own holding the program, its settings and a
# filler that takes every free block.
MOUNTED=
fill_disk() {
    dd if=/dev/zero of="$E2E_APP_DIR/filler" bs=4096 2>/dev/null
    sync
    e2e_log "free after filling: $(df --output=avail -B1 "$E2E_APP_DIR" | tail -n 1) bytes"
}
free_disk() { rm -f "$E2E_APP_DIR/filler"; }
unmount_app_dir() {
    if [ -n "$MOUNTED" ]; then
        [ -n "$E2E_APP_PID" ] && _e2e_stop_pid "$E2E_APP_PID"
        umount "$E2E_APP_DIR" 2>/dev/null
        MOUNTED=
    fi
}
trap 'unmount_app_dir; e2e_cleanup' EXIT
exe_kb=$(($(stat -c %s "$KESTRUN_EXE") / 1024 + 256))
if mount -t tmpfs -o "size=${exe_kb}k,mode=755,uid=$RUN_UID,gid=$RUN_GID" kestrun-full "$E2E_APP_DIR" 2>"$E2E_DIR/mount.log"; then
    MOUNTED=1
    run_case "full disk" fill_disk free_disk
    unmount_app_dir
else
    e2e_log "full disk not tested: no tmpfs here ($(cat "$E2E_DIR/mount.log")); the file-size limit stands in"
fi
e2e_finish
