#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Whole-program figures of kestrun beside the floor program (bench/prog_Floor.cpp: a bare Qt
# window of the main window's size with a list, a notification-area icon and a 1 s timer),
# both measured in the same run on the same virtual display:
#
#   start-up   exec to the main window mapped on the screen, median of --runs starts each,
#              first with no window manager, then under openbox; VmRSS --rss-after seconds
#              after each start
#   memory     VmRSS and Pss after --settle seconds idle
#   idle       CPU time and context switches over --idle seconds, kestrun with 100
#              persistent events loaded (none due during the run)
#   sleeping   the same wake-up and CPU figures for: the floor without its timer, kestrun
#              hidden in the notification area, kestrun with a periodic event every 10 s
#              (its boxes left open); and the firing latency after the due second of 20
#              events two seconds apart (from kestrun.tick's log)
#
#   bench/whole_program.sh [--runs N] [--idle-runs N] [--settle S] [--idle S] [--out DIR]
#                          [--rss-after S] [--sound-server] [--startup-only]
#                          [--also LABEL:PROGRAM[:VAR=VALUE]...]...
#
# --startup-only leaves out the idle, sleeping and latency runs. Each --also adds a variant of
# kestrun to the start-up runs (another build, or the same one with VAR=VALUE set), started in
# turn with the floor and kestrun; each gets a line of its own.
#
# With --sound-server both run beside a private PulseAudio server with a null sink, as on a
# desktop with sound; without it there is no server, as on this test machine. The table goes
# to standard output and to OUT/table (default build/whole_program), the figures of each run
# to OUT/startup.* and OUT/idle.* (columns in OUT/README).
#
# Start-up is timed by X events, not by polling: xev watches the root window's substructure
# and every event is stamped with the wall clock (microseconds) as it arrives; the program's
# start is stamped in the forked shell just before exec. The window counts as mapped when the
# window manager maps the frame it reparented the program's window into; with no window manager,
# when a top-level window created after the start is mapped on the root window. Both stamps are
# taken on the same clock; an event reaches the stamp within a fraction of a millisecond.
#
# CPU time is the sum over the program's threads of /proc/PID/task/TID/schedstat (ns on a
# CPU), context switches the sum of their voluntary and involuntary counts; a thread that
# sleeps and wakes counts one voluntary switch, so switches per second are wake-ups per
# second. The utime+stime of /proc/PID/stat (whole process, clock ticks) is shown beside it.
# PSS shares each library page among the processes that map it, so it falls when other Qt
# programs run on the machine at the same time; RSS does not depend on them.
#
# Needs (Debian): xvfb openbox trayer x11-utils xdotool time procps; installed when run as
# root, otherwise the script names the line to run.
set -uo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$ROOT/scripts/common.sh"

RUNS=20
IDLE_RUNS=5
SETTLE=10
IDLE=60
OUT=
SOUND_SERVER=
RSS_AFTER=2
STARTUP_ONLY=
ALSO=()
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) RUNS=$2; shift 2 ;;
        --idle-runs) IDLE_RUNS=$2; shift 2 ;;
        --settle) SETTLE=$2; shift 2 ;;
        --idle) IDLE=$2; shift 2 ;;
        --out) OUT=$2; shift 2 ;;
        --sound-server) SOUND_SERVER=1; shift ;;
        --rss-after) RSS_AFTER=$2; shift 2 ;;
        --startup-only) STARTUP_ONLY=1; shift ;;
        --also) ALSO+=("$2"); shift 2 ;;
        -h|--help) sed -n '3,/^set -uo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
        *) die "unknown option $1 (see --help)" ;;
    esac
done

ensure_packages xvfb xauth openbox trayer x11-utils xdotool time procps coreutils
[ -n "$SOUND_SERVER" ] && ensure_packages pulseaudio pulseaudio-utils
for tool in Xvfb openbox trayer xev xprop xwininfo xdotool stdbuf; do
    command -v "$tool" >/dev/null || die "'$tool' is missing"
done

BIN=$ROOT/build/default/bin
if [ ! -x "$BIN/kestrun" ] || [ ! -x "$BIN/prog_Floor" ]; then
    [ -f "$ROOT/build/default/build.ninja" ] || cmake --preset default >/dev/null || die "configure failed"
    cmake --build --preset default --target kestrun prog_Floor || die "build failed"
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/kestrun-wp.XXXXXX") || die "no temporary directory"
[ -n "$OUT" ] || OUT=$ROOT/build/whole_program
rm -rf "$OUT" && mkdir -p "$OUT" || die "cannot create $OUT"
PIDS=()
PROG_PID=

end_pid() {
    local p=$1
    kill -0 "$p" 2>/dev/null || return 0
    kill -TERM "$p" 2>/dev/null
    for _ in $(seq 40); do kill -0 "$p" 2>/dev/null || break; sleep 0.05; done
    kill -KILL "$p" 2>/dev/null
    wait "$p" 2>/dev/null
}

# The program first, then the event reader, the tray, the window manager and X.
cleanup() {
    local i
    [ -n "$PROG_PID" ] && end_pid "$PROG_PID"
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do
        end_pid "${PIDS[i]}"
    done
    if [ -n "${KESTRUN_WP_KEEP:-}" ]; then note "kept $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

note() { echo "whole_program: $*" >&2; }

# poll SECONDS COMMAND...: every 10 ms until COMMAND succeeds.
poll() {
    local limit=$1
    shift
    local end=$((SECONDS + limit))
    until "$@"; do
        [ "$SECONDS" -ge "$end" ] && return 1
        sleep 0.01
    done
}

# --- The world: no session bus, no user configuration, X11 for Qt ------------------------

export DBUS_SESSION_BUS_ADDRESS=disabled:
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR=$WORK/runtime XDG_CONFIG_HOME=$WORK/config XDG_CACHE_HOME=$WORK/cache
export XDG_DATA_HOME=$WORK/data
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY SESSION_MANAGER QT_LOGGING_RULES

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$WORK/display" 2>"$WORK/xvfb.log" &
PIDS+=($!)
poll 15 grep -q '^[0-9]' "$WORK/display" || die "Xvfb did not start: $(cat "$WORK/xvfb.log")"
export DISPLAY=:$(cat "$WORK/display")

# The window manager comes after the start-up runs without one.
WM=
start_wm() {
    openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
    PIDS+=($!)
    wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
    poll 15 wm_ready || die "openbox did not start: $(cat "$WORK/openbox.log")"
    WM=openbox
    sleep 0.5
}

trayer --edge bottom --align right --widthtype request --height 24 --SetDockType true \
    --SetPartialStrut true --transparent false --expand true >"$WORK/trayer.log" 2>&1 &
PIDS+=($!)
tray_windows() { [ -n "$(xdotool search --class trayer 2>/dev/null)" ]; }
tray_shown() {
    local w
    for w in $(xdotool search --class trayer 2>/dev/null); do
        xwininfo -id "$w" 2>/dev/null | grep -q IsViewable && return 0
    done
    return 1
}
poll 15 tray_windows || die "trayer did not start: $(cat "$WORK/trayer.log")"
# An empty panel is not always mapped yet; its selection is taken by then all the same.
poll 3 tray_shown || sleep 0.5

if [ -n "$SOUND_SERVER" ]; then
    mkdir -p "$WORK/pulse" && chmod 700 "$WORK/pulse"
    PULSE_STATE_PATH=$WORK/pulse/state PULSE_RUNTIME_PATH=$WORK/pulse/run \
        pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
        --log-target=stderr --log-level=error \
        -L "module-null-sink sink_name=bench_null rate=48000 channels=2" \
        -L "module-native-protocol-unix auth-anonymous=1 socket=$WORK/pulse/native" 2>"$WORK/pulse.log" &
    PIDS+=($!)
    export PULSE_SERVER=unix:$WORK/pulse/native
    poll 10 eval 'pactl info >/dev/null 2>&1' || die "pulseaudio did not start: $(cat "$WORK/pulse.log")"
fi

# Every root substructure event as "STAMP EVENT WINDOW [PARENT]", stamped on arrival.
EVENTS=$WORK/events
: >"$EVENTS"
stamp_events() {
    local line ev= stamp= re='window (0x[0-9a-f]+)' rp='parent (0x[0-9a-f]+)'
    while IFS= read -r line; do
        case $line in
            *" event, serial "*)
                stamp=$EPOCHREALTIME
                ev=${line%% *}
                ;;
            *)
                [ -n "$ev" ] || continue
                if [ "$ev" = PropertyNotify ]; then
                    [[ $line =~ \((_[A-Z_]+)\) ]] && echo "$stamp $ev ${BASH_REMATCH[1]}"
                elif [[ $line =~ $re ]]; then
                    local win=${BASH_REMATCH[1]} parent=
                    [[ $line =~ $rp ]] && parent=${BASH_REMATCH[1]}
                    echo "$stamp $ev $win $parent"
                fi
                ev=
                ;;
        esac
    done
}
(LC_ALL=C stdbuf -oL xev -root -event substructure -event property 2>/dev/null | stamp_events >>"$EVENTS") &
PIDS+=($!)
# The reader is ready once it sees a property change of our own on the root window.
probe_seen() {
    xprop -root -f _KESTRUN_WP_PROBE 8s -set _KESTRUN_WP_PROBE 1
    sleep 0.05
    grep -q ' PropertyNotify _KESTRUN_WP_PROBE$' "$EVENTS"
}
poll 10 probe_seen || die "the X event reader did not start"

# The moment (seconds, wall clock) after T0 at which a frame holding a newly reparented
# window was mapped (with no window manager: a top-level window created after T0, not taken
# into the notification area); nothing while there is none yet.
mapped_at() {
    awk -v t0="$1" -v wm="$WM" '
        $1 < t0 { next }
        $2 == "CreateNotify" { made[$3] = 1 }
        $2 == "ReparentNotify" { frame[$4] = 1; delete made[$3] }
        $2 == "MapNotify" && wm != "" && ($3 in frame) { print $1; exit }
        $2 == "MapNotify" && wm == "" && ($3 in made) { print $1; exit }' "$EVENTS"
}

# --- The two programs ---------------------------------------------------------------------

mkdir -p "$WORK/kestrun" "$WORK/floor"
cp "$BIN/kestrun" "$WORK/kestrun/"
[ -f "$BIN/Kestrun.hlp" ] && cp "$BIN/Kestrun.hlp" "$WORK/kestrun/"
cp "$BIN/prog_Floor" "$WORK/floor/"
# Variants: also1, also2, ... each with its own copy and its settings file.
ALSO_NAMES=()
for ((a = 0; a < ${#ALSO[@]}; a++)); do
    IFS=: read -r -a part <<<"${ALSO[a]}"
    [ ${#part[@]} -ge 2 ] && [ -x "${part[1]}" ] || die "--also ${ALSO[a]}: want LABEL:PROGRAM[:VAR=VALUE...]"
    mkdir -p "$WORK/also$((a + 1))"
    cp "${part[1]}" "$WORK/also$((a + 1))/kestrun"
    [ -f "$BIN/Kestrun.hlp" ] && cp "$BIN/Kestrun.hlp" "$WORK/also$((a + 1))/"
    ALSO_NAMES+=("also$((a + 1))")
done

# 100 persistent events spread over the half of the day opposite to now: none falls due
# during a run, whenever it starts.
make_ini() {
    local now i t s flags
    now=$((10#$(date +%H) * 3600 + 10#$(date +%M) * 60 + 10#$(date +%S)))
    printf '[Sound]\nTone1=300\nTone2=600\nDuration=5\n\n[Events]\n'
    for ((i = 0; i < 100; i++)); do
        t=$(((now + 6 * 3600 + i * 420) % 86400))
        s=$(printf '%02d:%02d:%02d' $((t / 3600)) $((t % 3600 / 60)) $((t % 60)))
        flags=("$((i % 2))" "$((i / 2 % 2))")
        echo "Event$i=$s ${flags[0]} ${flags[1]} 0 Event number $i, persistent, far from now"
    done
}
make_ini >"$WORK/Kestrun.ini.events"
make_latency_ini() {
    local base i t
    base=$(($(date +%s) + 6))
    printf '[Sound]\nDuration=1\n\n[Events]\n'
    for ((i = 0; i < 20; i++)); do
        t=$((base + 2 * i))
        echo "Event$i=$(date -d "@$t" +%H:%M:%S) 1 0 0 latency $i"
    done
}

# start_prog NAME: starts the program; sets PROG_PID and PROG_T0 (its exec moment).
start_prog() {
    local name=$1 dir=$WORK/$1 exe
    local envs=()
    case $name in
        kestrun) exe=$dir/kestrun; cp "$WORK/Kestrun.ini.events" "$dir/Kestrun.ini" ;;
        floor) exe=$dir/prog_Floor ;;
        also*)
            exe=$dir/kestrun
            cp "$WORK/Kestrun.ini.events" "$dir/Kestrun.ini"
            local part
            IFS=: read -r -a part <<<"${ALSO[${name#also} - 1]}"
            envs=("${part[@]:2}")
            ;;
    esac
    local args=()
    case ${2:-} in
        notimer) args=(--no-timer) ;;
        periodic)
            # Its first time just ahead, so that loading does not mark it done for today.
            { cat "$WORK/Kestrun.ini.events"
              echo "Event100=$(date -d "@$(($(date +%s) + 2))" +%H:%M:%S) 1 0 1 00:00:10 every ten seconds"; } \
                >"$dir/Kestrun.ini" ;;
        latency) cp "$WORK/Kestrun.ini.latency" "$dir/Kestrun.ini" ;;
    esac
    (
        cd "$dir" || exit 1
        exec >>"$WORK/$name.log" 2>&1
        [ "${2:-}" = latency ] && export QT_LOGGING_RULES=kestrun.tick=true
        [ ${#envs[@]} -eq 0 ] || export "${envs[@]}"
        printf '%s\n' "$EPOCHREALTIME" >"$WORK/t0"
        exec "$exe" "${args[@]}"
    ) &
    PROG_PID=$!
    poll 5 test -s "$WORK/t0" || die "$name did not start"
    PROG_T0=$(cat "$WORK/t0")
    rm -f "$WORK/t0"
}

# wait_mapped: start-up of the running program in milliseconds.
wait_mapped() {
    local at=
    _mapped() { at=$(mapped_at "$PROG_T0") && [ -n "$at" ]; }
    poll 20 _mapped || die "no window of pid $PROG_PID was mapped; running: $(kill -0 "$PROG_PID" 2>&1 && echo yes);
$(tail -n 12 "$EVENTS"; tail -n 5 "$WORK"/*.log)"
    awk -v a="$at" -v b="$PROG_T0" 'BEGIN { printf "%.1f\n", (a - b) * 1000 }'
}

stop_prog() {
    kill -TERM "$PROG_PID" 2>/dev/null
    poll 5 eval '! kill -0 $PROG_PID 2>/dev/null' || kill -KILL "$PROG_PID" 2>/dev/null
    wait "$PROG_PID" 2>/dev/null
    PROG_PID=
    sleep 0.5
}

# The visible window of the program must be the one timed.
check_window() {
    local name=$1 title
    case $name in kestrun | also*) title='^Kestrun$' ;; floor) title='^Floor$' ;; esac
    xdotool search --onlyvisible --name "$title" >/dev/null 2>&1 || die "$name shows no window named $title"
}

# One line per thread, "TID CPU_NS VOLUNTARY INVOLUNTARY", then "process TICKS" (utime+stime
# of the whole process, threads that ended included).
cpu_sample() {
    local pid=$1 t ns
    for t in /proc/"$pid"/task/*; do
        read -r ns _ <"$t/schedstat" 2>/dev/null || continue
        awk -v tid="${t##*/}" -v ns="$ns" '
            /^voluntary_ctxt_switches/ { v = $2 }
            /^nonvoluntary_ctxt_switches/ { i = $2 }
            END { print tid, ns, v, i }' "$t/status" 2>/dev/null
    done
    awk '{ print "process", $14 + $15 }' /proc/"$pid"/stat
}

# Differences between two samples, "CPU_NS VOLUNTARY INVOLUNTARY THREADS TICKS": a thread
# that started in between counts from zero; one that ended in between is left out (idle, it
# has done next to nothing in the spell but end).
cpu_delta() {
    awk 'FNR == NR { if ($1 == "process") k0 = $2; else { c[$1] = $2; v[$1] = $3; i[$1] = $4 }; next }
         $1 == "process" { k1 = $2; next }
         { dc += $2 - c[$1]; dv += $3 - v[$1]; di += $4 - i[$1]; n++ }
         END { print dc, dv, di, n, k1 - k0 }' "$1" "$2"
}

kib() { awk -v k="$1" '$1 == k":" { print $2 }' "$2"; }

# --- Measurements -------------------------------------------------------------------------

CLK_TCK=$(getconf CLK_TCK)
note "display $DISPLAY${SOUND_SERVER:+, sound server $PULSE_SERVER}, work $WORK, $RUNS start-up runs and $IDLE_RUNS idle runs of ${SETTLE}+${IDLE} s each"

# startup_runs SETUP: a start of each to warm the caches, not counted, then --runs starts of
# each in turn; start-up to OUT/startup.SETUP.NAME, VmRSS (KiB) to OUT/rss.SETUP.NAME.
PROGS=(floor kestrun "${ALSO_NAMES[@]}")
startup_runs() {
    local setup=$1 name r ms
    for name in "${PROGS[@]}"; do
        start_prog "$name"
        wait_mapped >/dev/null || die "$name: no window mapped"
        stop_prog
    done
    for ((r = 1; r <= RUNS; r++)); do
        for name in "${PROGS[@]}"; do
            start_prog "$name"
            ms=$(wait_mapped) || die "$name: no window mapped"
            check_window "$name"
            echo "$ms" >>"$OUT/startup.$setup.$name"
            sleep "$RSS_AFTER"
            kib VmRSS /proc/"$PROG_PID"/status >>"$OUT/rss.$setup.$name"
            note "start-up $setup $name run $r: $ms ms, $(tail -1 "$OUT/rss.$setup.$name") KiB"
            stop_prog
        done
    done
}

startup_runs bare
start_wm
startup_runs openbox
for name in "${PROGS[@]}"; do
    cp "$OUT/startup.openbox.$name" "$OUT/startup.$name"
done

main_hidden() { ! xdotool search --onlyvisible --name '^Kestrun$' >/dev/null 2>&1; }

# idle_run NAME VARIANT OUTFILE: one settle-and-idle spell, one line of figures.
idle_run() {
    local name=$1 variant=$2 file=$3 ms rss pss priv t0 t1 dc dv di n1 dk
    start_prog "$name" "$variant"
    ms=$(wait_mapped) || die "$name: no window mapped"
    if [ "$variant" = hidden ] || [ "$variant" = periodic ]; then
        # OK puts the window into the notification area.
        local id
        id=$(xdotool search --onlyvisible --name '^Kestrun$' | head -n 1)
        local try
        for try in 1 2 3 4 5; do
            xdotool windowactivate --sync "$id" >/dev/null 2>&1
            sleep 0.3
            xdotool key --clearmodifiers alt+k
            poll 2 main_hidden && break
        done
        main_hidden || die "kestrun did not go into the notification area"
    fi
    sleep "$SETTLE"
    rss=$(kib VmRSS /proc/"$PROG_PID"/status)
    pss=$(kib Pss /proc/"$PROG_PID"/smaps_rollup)
    priv=$(awk '/^Private_(Clean|Dirty):/ { s += $2 } END { print s }' /proc/"$PROG_PID"/smaps_rollup)
    cpu_sample "$PROG_PID" >"$WORK/cpu0"
    t0=$EPOCHREALTIME
    sleep "$IDLE"
    cpu_sample "$PROG_PID" >"$WORK/cpu1"
    t1=$EPOCHREALTIME
    read -r dc dv di n1 dk < <(cpu_delta "$WORK/cpu0" "$WORK/cpu1")
    awk -v c="$dc" -v v="$dv" -v i="$di" -v k="$dk" \
        -v hz="$CLK_TCK" -v a="$t0" -v b="$t1" -v rss="$rss" -v pss="$pss" -v priv="$priv" \
        -v n="$n1" -v ms="$ms" 'BEGIN {
            s = b - a
            printf "%s %d %d %d %.4f %.4f %.2f %.2f %d %.2f\n", ms, rss, pss, priv,
                c / 1e9 / s * 100, k / hz / s * 100, v / s, i / s, n, (v + i) / s
        }' >>"$file"
    note "idle $name${variant:+ ($variant)}: $(tail -1 "$file")"
    stop_prog
}

[ -n "$STARTUP_ONLY" ] && IDLE_RUNS=0
for ((r = 1; r <= IDLE_RUNS; r++)); do
    for name in floor kestrun; do
        idle_run "$name" "" "$OUT/idle.$name"
    done
    idle_run floor notimer "$OUT/idle.floor-notimer"
    idle_run kestrun hidden "$OUT/idle.kestrun-hidden"
    idle_run kestrun periodic "$OUT/idle.kestrun-periodic"
done

# Firing latency: 20 silent events two seconds apart from 6 s after the start; each firing
# logs its due time and the wall-clock moment.
make_latency_ini >"$WORK/Kestrun.ini.latency"
: >"$OUT/latency"
[ -n "$STARTUP_ONLY" ] || {
start_prog kestrun latency
wait_mapped >/dev/null || die "kestrun: no window mapped"
sleep 47
stop_prog
grep -E 'fire [0-9:]{8} at ' "$WORK/kestrun.log" | sed -E 's/.*fire ([0-9:]{8}) at [0-9-]+ ([0-9:]{8})\.([0-9]{3}).*/\1 \2 \3/' |
    while read -r due fired ms; do
        if [ "$due" = "$fired" ]; then echo "$((10#$ms))"; else echo "late $due $fired.$ms"; fi
    done >"$OUT/latency"
}

# --- The table ----------------------------------------------------------------------------

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
col() { awk -v c="$1" '{ print $c }' "$2" | median; }

{
    echo "columns of idle.*: startup_ms rss_kib pss_kib private_kib cpu_pct(schedstat) cpu_pct(ticks)"
    echo "                   voluntary/s involuntary/s threads switches/s"
} >"$OUT/README"

for v in RSS:2 PSS:3 PRIV:4 CPU:5 TICKS:6 VOL:7 INV:8 THR:9 SW:10; do
    eval "F_${v%%:*}=\$(col ${v##*:} \"\$OUT/idle.floor\" 2>/dev/null)"
    eval "K_${v%%:*}=\$(col ${v##*:} \"\$OUT/idle.kestrun\" 2>/dev/null)"
done

label() {
    case $1 in
        floor) echo floor ;;
        kestrun) echo kestrun ;;
        also*) IFS=: read -r -a part <<<"${ALSO[${1#also} - 1]}"; echo "${part[0]}" ;;
    esac
}

# Start-up and RSS of each program in each set-up, against the floor of the same set-up.
{
    printf '%-34s %10s %8s %10s %8s %9s\n' "start-up (median of $RUNS)" "ms" "x floor" "RSS MiB" "x floor" "range ms"
    for setup in bare openbox; do
        [ "$setup" = bare ] && echo "no window manager:" || echo "openbox:"
        fs=$(median <"$OUT/startup.$setup.floor") fr=$(median <"$OUT/rss.$setup.floor")
        for name in "${PROGS[@]}"; do
            s=$(median <"$OUT/startup.$setup.$name") r=$(median <"$OUT/rss.$setup.$name")
            lo=$(sort -g "$OUT/startup.$setup.$name" | head -1) hi=$(sort -g "$OUT/startup.$setup.$name" | tail -1)
            awk -v n="  $(label "$name")" -v s="$s" -v fs="$fs" -v r="$r" -v fr="$fr" -v lo="$lo" -v hi="$hi" \
                -v k="$([ "$name" = kestrun ] && echo 1)" 'BEGIN {
                v = ""
                if (k) v = (s <= 1.10 * fs && r <= 1.08 * fr) ? "  met (<= 1.10x, <= 1.08x)" : "  MISSED (<= 1.10x, <= 1.08x)"
                printf "%-34s %10.1f %7.2fx %10.1f %7.3fx %9s%s\n", n, s, s / fs, r / 1024, r / fr, lo "-" hi, v }'
        done
    done
    echo
} | tee "$OUT/table"

[ "$IDLE_RUNS" -gt 0 ] || { note "raw figures in $OUT"; exit 0; }
awk -v fr="$F_RSS" -v kr="$K_RSS" -v fp="$F_PSS" -v kp="$K_PSS" -v fv="$F_PRIV" -v kv="$K_PRIV" \
    -v fc="$F_CPU" -v kc="$K_CPU" -v ft="$F_TICKS" -v kt="$K_TICKS" -v fw="$F_SW" -v kw="$K_SW" \
    -v fvol="$F_VOL" -v kvol="$K_VOL" -v fth="$F_THR" -v kth="$K_THR" \
    -v iruns="$IDLE_RUNS" -v settle="$SETTLE" -v idle="$IDLE" 'BEGIN {
    verdict = "%-30s %12s %12s %14s %12s  %s\n"
    printf verdict, "openbox, idle", "floor", "kestrun", "kestrun/floor", "target", ""
    ok = (kr <= 1.08 * fr)
    printf "%-30s %12.1f %12.1f %13.2fx %12s  %s\n", "RSS after " settle " s, MiB", fr / 1024, kr / 1024, kr / fr, "<= 1.08x", ok ? "met" : "MISSED"
    printf "%-30s %12.1f %12.1f %13.2fx\n", "PSS after " settle " s, MiB", fp / 1024, kp / 1024, kp / fp
    printf "%-30s %12.1f %12.1f %13.2fx\n", "private after " settle " s, MiB", fv / 1024, kv / 1024, kv / fv
    ok = (kc - fc <= 0.05)
    printf "%-30s %12.4f %12.4f %+13.4f %12s  %s\n", "idle CPU over " idle " s, %", fc, kc, kc - fc, "<= +0.05", ok ? "met" : "MISSED"
    printf "%-30s %12.4f %12.4f %+13.4f\n", "  same from utime+stime, %", ft, kt, kt - ft
    ok = (kw - fw <= 1.2)
    printf "%-30s %12.2f %12.2f %+13.2f %12s  %s\n", "switches (wake-ups) per s", fw, kw, kw - fw, "<= ~+1", ok ? "met" : "MISSED"
    printf "%-30s %12.2f %12.2f %+13.2f\n", "  of which voluntary per s", fvol, kvol, kvol - fvol
    printf "%-30s %12d %12d\n", "threads", fth, kth
    printf "(idle figures: median of %d runs of each)\n", iruns
}' | tee -a "$OUT/table"

{
    echo
    printf '%-44s %14s %16s\n' "sleeping (median of $IDLE_RUNS)" "wake-ups/min" "CPU s per hour"
    for f in floor floor-notimer kestrun kestrun-hidden kestrun-periodic; do
        [ -s "$OUT/idle.$f" ] || continue
        case $f in
            floor) what="floor, 1 s timer, shown" ;;
            floor-notimer) what="floor without timer, shown" ;;
            kestrun) what="kestrun, 100 events none due, shown" ;;
            kestrun-hidden) what="kestrun, 100 events none due, hidden" ;;
            kestrun-periodic) what="kestrun, + periodic every 10 s, hidden" ;;
        esac
        printf '%-44s %14.1f %16.3f\n' "$what" "$(awk '{ print $10 * 60 }' "$OUT/idle.$f" | median)" \
            "$(awk '{ print $5 * 36 }' "$OUT/idle.$f" | median)"
    done
    n=$(grep -cv late "$OUT/latency")
    late=$(grep -c late "$OUT/latency")
    if [ "$n" -gt 0 ]; then
        printf 'firing latency after the due second, ms: median %s, worst %s (%d firings, %d in a later second)\n' \
            "$(grep -v late "$OUT/latency" | median)" "$(grep -v late "$OUT/latency" | sort -g | tail -1)" "$n" "$late"
    else
        echo "firing latency: no firing logged"
    fi
} | tee -a "$OUT/table"
note "raw figures in $OUT"
