# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end harness, sourced by tests/e2e/test_*.sh.
#
# Each test gets a display of its own: Xvfb on a free display number, openbox as the
# window manager and, when asked, trayer as an XEmbed notification area. The program
# runs from a temporary copy of $KESTRUN_EXE with a prepared Kestrun.ini beside it.
# Everything started here is ended when the test script exits. Every wait is bounded.
#
#   source "$KESTRUN_E2E_LIB"
#   e2e_start_display --tray
#   e2e_prepare_app <<'INI'
#   [Sound]
#   Duration=1
#   INI
#   e2e_start_app
#   id=$(e2e_wait_window '^Kestrun$')
#   ...
#   e2e_finish
#
# Checks: e2e_expect_eq / e2e_expect_true count and go on; e2e_fail ends the test.
# A missing tool ends the test as a failure: scripts/test installs them all.
# The script runs without `set -e`: a failed wait is for the test to judge. Helpers
# used inside $(...) report failure by their status, since exiting there would end
# only the subshell.

set -uo pipefail

E2E_NAME=$(basename "${0%.sh}")
E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/kestrun-e2e.XXXXXX") || {
    echo "e2e: cannot create a temporary directory" >&2
    exit 1
}
E2E_APP_DIR=$E2E_DIR/app
E2E_SHOTS=${KESTRUN_E2E_SHOTS:-${TMPDIR:-/tmp}/kestrun-e2e-shots}/$E2E_NAME
E2E_PIDS=()
E2E_APP_PID=
E2E_PASSED=0
E2E_FAILED=0
E2E_TIMEOUT=${KESTRUN_E2E_TIMEOUT:-10}

# The test's own world: no session bus, no user configuration, X11 for Qt.
export DBUS_SESSION_BUS_ADDRESS=disabled:
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR=$E2E_DIR/runtime
export XDG_CONFIG_HOME=$E2E_DIR/config
export XDG_CACHE_HOME=$E2E_DIR/cache
export XDG_DATA_HOME=$E2E_DIR/data
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$E2E_APP_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY SESSION_MANAGER

e2e_log() {
    echo "e2e[$E2E_NAME]: $*" >&2
}

# Ends the test as failed.
e2e_fail() {
    e2e_log "FAIL: $*"
    E2E_FAILED=$((E2E_FAILED + 1))
    e2e_summary
    exit 1
}

e2e_summary() {
    echo "$E2E_NAME: $E2E_PASSED passed, $E2E_FAILED failed"
}

# e2e_expect_eq WHAT ACTUAL EXPECTED
e2e_expect_eq() {
    if [ "$2" = "$3" ]; then
        E2E_PASSED=$((E2E_PASSED + 1))
        e2e_log "ok: $1"
    else
        E2E_FAILED=$((E2E_FAILED + 1))
        e2e_log "FAIL: $1: got '$2', expected '$3'"
    fi
}

# e2e_expect_true WHAT COMMAND...
e2e_expect_true() {
    local what=$1
    shift
    if "$@" >/dev/null; then
        E2E_PASSED=$((E2E_PASSED + 1))
        e2e_log "ok: $what"
    else
        E2E_FAILED=$((E2E_FAILED + 1))
        e2e_log "FAIL: $what"
    fi
}

# The last line of every test: its verdict.
e2e_finish() {
    e2e_summary
    [ "$E2E_FAILED" -eq 0 ] && [ "$E2E_PASSED" -gt 0 ] || exit 1
    exit 0
}

# e2e_need TOOL...: fails the test loudly when a tool is missing.
e2e_need() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 ||
            e2e_fail "'$tool' is missing (scripts/test installs what the end-to-end tests need)"
    done
}

e2e_need Xvfb openbox xdotool xwininfo xprop xmessage timeout

# e2e_spawn LOGNAME COMMAND...: starts COMMAND in the background, ended at exit.
# Sets E2E_LAST_PID.
# e2e_bus_config FILE: a session bus configuration like the system's own, whose bus starts
# every installed service but a notification server: an installed server (dunst,
# xfce4-notifyd) would otherwise be started on the first Notify, so a test would get
# whichever server is installed instead of the one it starts itself, or none.
e2e_bus_config() {
    local conf=$1 dir=${1%.conf}.services f
    mkdir -p "$dir"
    for f in /usr/share/dbus-1/services/*.service /usr/local/share/dbus-1/services/*.service; do
        [ -e "$f" ] || continue
        grep -qx 'Name=org.freedesktop.Notifications' "$f" && continue
        ln -sf "$f" "$dir/"
    done
    cat >"$conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$dir</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
}

e2e_spawn() {
    local log=$E2E_DIR/$1.log
    shift
    "$@" >"$log" 2>&1 &
    E2E_LAST_PID=$!
    E2E_PIDS+=("$E2E_LAST_PID")
}

# e2e_poll SECONDS COMMAND...: runs COMMAND every 50 ms until it succeeds; false
# when it has not within SECONDS.
e2e_poll() {
    local limit=$1
    shift
    local end=$((SECONDS + limit))
    # SECONDS counts whole seconds; one more poll after the limit keeps the bound honest.
    while :; do
        "$@" && return 0
        [ "$SECONDS" -ge "$end" ] && return 1
        sleep 0.05
    done
}

_e2e_stop_pid() {
    local pid=$1
    kill -0 "$pid" 2>/dev/null || return 0
    kill -TERM "$pid" 2>/dev/null
    e2e_poll 3 _e2e_gone "$pid" || kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return 0
}

_e2e_gone() {
    ! kill -0 "$1" 2>/dev/null
}

e2e_cleanup() {
    local i
    # Last started first: the program before the tray and the window manager before X.
    for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
        _e2e_stop_pid "${E2E_PIDS[i]}"
    done
    if [ -n "${KESTRUN_E2E_KEEP:-}" ]; then
        e2e_log "kept $E2E_DIR"
    else
        rm -rf "$E2E_DIR"
    fi
}
trap e2e_cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# --- Display -----------------------------------------------------------------

_e2e_display_ready() {
    [ -s "$E2E_DIR/display" ] && grep -q '^[0-9][0-9]*$' "$E2E_DIR/display"
}

_e2e_wm_ready() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# openbox announces itself a moment before it takes new windows: a window mapped in
# between is never framed nor shown. A probe window it has framed says it is ready.
_e2e_wm_framed() {
    local w
    for w in $(xdotool search --name '^kestrun-e2e-probe$' 2>/dev/null); do
        xprop -id "$w" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '=' && return 0
    done
    return 1
}

_e2e_wm_takes_windows() {
    local attempt
    for attempt in 1 2 3 4 5; do
        e2e_spawn wmprobe xmessage -name kestrun-e2e-probe -title kestrun-e2e-probe probe
        e2e_poll 2 _e2e_wm_framed && { _e2e_stop_pid "$E2E_LAST_PID"; return 0; }
        # The probe itself came too early: it stays unframed, so another one is sent.
        _e2e_stop_pid "$E2E_LAST_PID"
    done
    return 1
}

_e2e_tray_ready() {
    local w
    for w in $(xdotool search --class trayer 2>/dev/null); do
        xwininfo -id "$w" 2>/dev/null | grep -q 'IsViewable' && return 0
    done
    return 1
}

# e2e_start_display [--tray] [--size WxH] [--no-wm]: Xvfb, openbox (unless --no-wm: the
# test starts a window manager of its own with e2e_start_wm), and trayer with --tray.
e2e_start_display() {
    local tray= size=1280x1024 wm=1
    while [ $# -gt 0 ]; do
        case "$1" in
            --tray) tray=1 ;;
            --size) size=$2; shift ;;
            --no-wm) wm= ;;
            *) e2e_fail "e2e_start_display: unknown option $1" ;;
        esac
        shift
    done
    # -displayfd picks a free display number and writes it once the server is ready.
    e2e_spawn xvfb sh -c 'exec Xvfb -displayfd 3 -screen 0 "$1"x24 -nolisten tcp -noreset 3>"$2"' \
        xvfb "$size" "$E2E_DIR/display"
    e2e_poll 15 _e2e_display_ready || e2e_fail "Xvfb did not start: $(cat "$E2E_DIR/xvfb.log")"
    export DISPLAY=:$(cat "$E2E_DIR/display")
    e2e_log "display $DISPLAY"

    [ -n "$wm" ] && e2e_start_wm openbox openbox --sm-disable
    [ -n "$tray" ] && e2e_start_tray
    return 0
}

# e2e_start_wm NAME COMMAND...: a window manager on the display, ready once it frames a window.
e2e_start_wm() {
    local name=$1
    shift
    e2e_spawn "$name" "$@"
    e2e_poll 15 _e2e_wm_ready || e2e_fail "$name did not start: $(cat "$E2E_DIR/$name.log")"
    _e2e_wm_takes_windows || e2e_fail "$name frames no window: $(cat "$E2E_DIR/$name.log")"
}

# A notification area at the bottom right (XEmbed), reserving its strip of the screen.
e2e_start_tray() {
    e2e_need trayer
    # Now and then trayer comes up without mapping its panel; a fresh start mends it.
    local attempt
    for attempt in 1 2 3; do
        e2e_spawn trayer trayer --edge bottom --align right --widthtype pixel --width 120 --height 24 \
            --SetDockType true --SetPartialStrut true --transparent false --expand false
        e2e_poll 5 _e2e_tray_ready && return 0
        e2e_log "trayer not ready (attempt $attempt)"
        _e2e_stop_pid "$E2E_LAST_PID"
    done
    e2e_fail "trayer did not start: $(cat "$E2E_DIR/trayer.log")"
}

# e2e_tray_icons: the windows embedded in the notification area, one id a line.
e2e_tray_icons() {
    local panel child
    for panel in $(xdotool search --class trayer 2>/dev/null); do
        xwininfo -id "$panel" 2>/dev/null | grep -q IsViewable || continue
        xwininfo -children -id "$panel" 2>/dev/null | awk '/^ +0x/ { print $1 }' | while read -r child; do
            # trayer wraps each icon in a socket window of its own.
            xwininfo -children -id "$child" 2>/dev/null | awk '/^ +0x/ { print $1 }'
        done
    done
}

# --- The program ---------------------------------------------------------------

# e2e_prepare_app [EXE]: copies the program (and Kestrun.hlp beside it) into the
# test's directory; Kestrun.ini comes from standard input when it is not a terminal
# (an empty input means no settings file).
e2e_prepare_app() {
    local exe=${1:-${KESTRUN_EXE:-}}
    [ -n "$exe" ] || e2e_fail "KESTRUN_EXE is not set (ctest sets it to the built program)"
    [ -x "$exe" ] || e2e_fail "no program at '$exe'"
    E2E_EXE=$E2E_APP_DIR/$(basename "$exe")
    cp "$exe" "$E2E_EXE" || e2e_fail "cannot copy $exe"
    local help
    help=$(dirname "$exe")/Kestrun.hlp
    [ -f "$help" ] && cp "$help" "$E2E_APP_DIR/"
    E2E_INI=$E2E_APP_DIR/Kestrun.ini
    rm -f "$E2E_INI"
    if [ ! -t 0 ]; then
        cat >"$E2E_DIR/ini.in"
        [ -s "$E2E_DIR/ini.in" ] && mv "$E2E_DIR/ini.in" "$E2E_INI"
    fi
    return 0
}

# e2e_start_app [ARGS...]: starts the prepared program; sets E2E_APP_PID.
e2e_start_app() {
    [ -n "${E2E_EXE:-}" ] || e2e_fail "e2e_start_app before e2e_prepare_app"
    [ -n "${DISPLAY:-}" ] || e2e_fail "e2e_start_app before e2e_start_display"
    e2e_spawn app "$E2E_EXE" "$@"
    E2E_APP_PID=$E2E_LAST_PID
}

e2e_app_log() {
    cat "$E2E_DIR/app.log" 2>/dev/null
}

e2e_app_running() {
    [ -n "$E2E_APP_PID" ] && kill -0 "$E2E_APP_PID" 2>/dev/null
}

# e2e_signal_app SIGNAL
e2e_signal_app() {
    e2e_app_running || e2e_fail "the program is not running (log: $(e2e_app_log))"
    kill -s "$1" "$E2E_APP_PID"
}

# e2e_wait_exit [SECONDS]: waits for the program's end and sets E2E_APP_STATUS to
# its exit status (128 + N for signal N); false when it still runs after SECONDS.
# Call it directly, not in $(...): only this shell can collect the status.
e2e_wait_exit() {
    local limit=${1:-$E2E_TIMEOUT}
    [ -n "$E2E_APP_PID" ] || e2e_fail "e2e_wait_exit: no program started"
    E2E_APP_STATUS=
    e2e_poll "$limit" _e2e_gone "$E2E_APP_PID" || return 1
    wait "$E2E_APP_PID"
    E2E_APP_STATUS=$?
    return 0
}

# --- Time ----------------------------------------------------------------------

# e2e_clear_of_midnight: waits past midnight when it is less than 30 s away, so that
# events due a few seconds from now fall on today (the day roll-over has tests of its own).
e2e_clear_of_midnight() {
    local now left
    now=$(date +%s)
    left=$((86400 - (now - $(date -d 'today 00:00:00' +%s))))
    [ "$left" -lt 30 ] && sleep $((left + 2))
    return 0
}

# e2e_time_in SECONDS: the local time of day SECONDS from now, as hh:mm:ss.
e2e_time_in() {
    date -d "@$(($(date +%s) + $1))" +%H:%M:%S
}

# --- Windows -----------------------------------------------------------------

# e2e_wait_window REGEX [SECONDS]: ids of the visible windows whose name matches,
# one a line; fails when none appears in time.
e2e_wait_window() {
    local regex=$1 limit=${2:-$E2E_TIMEOUT}
    timeout "$limit" xdotool search --sync --onlyvisible --name "$regex" 2>/dev/null
}

# e2e_wait_windows REGEX COUNT [SECONDS]: waits until COUNT such windows are visible.
e2e_wait_windows() {
    local regex=$1 count=$2 limit=${3:-$E2E_TIMEOUT}
    e2e_poll "$limit" _e2e_has_windows "$regex" "$count" || return 1
    xdotool search --onlyvisible --name "$regex" 2>/dev/null
}

_e2e_has_windows() {
    [ "$(xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l)" -ge "$2" ]
}

# e2e_wait_no_window REGEX [SECONDS]: waits until no visible window matches.
e2e_wait_no_window() {
    local limit=${2:-$E2E_TIMEOUT}
    e2e_poll "$limit" _e2e_no_window "$1"
}

_e2e_no_window() {
    ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1
}

# e2e_geometry ID: "X Y WIDTH HEIGHT" of the window's client area, on the screen.
e2e_geometry() {
    xwininfo -id "$1" 2>/dev/null | awk '
        /Absolute upper-left X:/ { x = $NF }
        /Absolute upper-left Y:/ { y = $NF }
        /^ *Width:/ { w = $NF }
        /^ *Height:/ { h = $NF }
        END { if (w == "") exit 1; print x, y, w, h }'
}

# e2e_frame_extents ID: "LEFT RIGHT TOP BOTTOM" of the window manager's frame.
e2e_frame_extents() {
    xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ,
}

# e2e_viewable ID: the window is mapped and shown.
e2e_viewable() {
    xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'
}

# e2e_wm_state ID: the window's _NET_WM_STATE atoms, space separated.
e2e_wm_state() {
    xprop -id "$1" _NET_WM_STATE 2>/dev/null | sed -n 's/.*= *//p' | tr -d ,
}

# e2e_stacking: the managed windows from bottom to top, one id a line.
e2e_stacking() {
    xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | sed -n 's/.*# *//p' | tr -d , | tr ' ' '\n' |
        while read -r w; do [ -n "$w" ] && printf '%d\n' "$w"; done
}

# e2e_activate ID: gives the window the focus through the window manager.
e2e_activate() {
    timeout "$E2E_TIMEOUT" xdotool windowactivate --sync "$1" >/dev/null 2>&1
}

# e2e_key ID KEY...: activates the window, then types the keys (xdotool names:
# Return, Escape, alt+n) as real key presses.
e2e_key() {
    local id=$1
    shift
    e2e_activate "$id" || e2e_log "could not activate $id; typing anyway"
    timeout "$E2E_TIMEOUT" xdotool key --clearmodifiers "$@"
}

# e2e_click X Y [BUTTON]: a press and release at a screen position.
e2e_click() {
    timeout "$E2E_TIMEOUT" xdotool mousemove "$1" "$2" click "${3:-1}"
}

# e2e_press X Y [BUTTON] / e2e_move X Y / e2e_release [BUTTON]: for drags.
e2e_press() {
    timeout "$E2E_TIMEOUT" xdotool mousemove "$1" "$2" mousedown "${3:-1}"
}

e2e_move() {
    timeout "$E2E_TIMEOUT" xdotool mousemove "$1" "$2"
}

e2e_release() {
    timeout "$E2E_TIMEOUT" xdotool mouseup "${1:-1}"
}

# e2e_screenshot NAME: the whole screen as $E2E_SHOTS/NAME.png (needs ImageMagick;
# without it the shot is skipped with a note, it is not a check).
e2e_screenshot() {
    if ! command -v import >/dev/null 2>&1; then
        e2e_log "no screenshot '$1': ImageMagick's import is not installed"
        return 0
    fi
    mkdir -p "$E2E_SHOTS"
    timeout "$E2E_TIMEOUT" import -window root "$E2E_SHOTS/$1.png" 2>/dev/null &&
        e2e_log "screenshot $E2E_SHOTS/$1.png"
}
