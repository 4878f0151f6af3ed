#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Delay from ToneOn to the tone at a sound server: starts a private PulseAudio server with a
# null sink (it touches no server of the user's), records the sink's monitor while
# bench_ToneLatency calls ToneOn, and prints the figures. Target: under 15 ms.
#   bench/tone_latency.sh [--idle-sink] [benchmark options]
# By default a silent stream keeps the null sink running, as a sound card plays on. With
# --idle-sink the null sink starts from idle, and the first tone of the first stream (the
# first_ms column) may come up to two seconds late: an idle null sink does not reschedule
# its timer for a new stream, which says more about the null sink than about the program.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BIN=${KESTRUN_LATENCY_BENCH:-$ROOT/build/default/bin/bench_ToneLatency}
IDLE_SINK=0
ARGS=()
for a in "$@"; do
    case "$a" in
        --idle-sink) IDLE_SINK=1 ;;
        *) ARGS+=("$a") ;;
    esac
done

skip() {
    echo "tone_latency: skipped: $*"
    exit 0
}

if ! command -v pulseaudio >/dev/null 2>&1 || ! command -v parec >/dev/null 2>&1 || ! command -v pacat >/dev/null 2>&1; then
    SUDO=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
            SUDO=(sudo)
        else
            skip "needs pulseaudio and pulseaudio-utils; install them with:
  sudo apt-get install -y pulseaudio pulseaudio-utils"
        fi
    fi
    echo "Installing pulseaudio and pulseaudio-utils"
    export DEBIAN_FRONTEND=noninteractive
    "${SUDO[@]}" apt-get update -q && "${SUDO[@]}" apt-get install -y -q --no-install-recommends pulseaudio pulseaudio-utils ||
        skip "installing pulseaudio failed"
fi

if [ ! -x "$BIN" ]; then
    (cd "$ROOT" && cmake --build --preset default --target bench_ToneLatency) || skip "cannot build $BIN"
fi

DIR=$(mktemp -d /tmp/kestrun-latency.XXXXXX)
chmod 700 "$DIR"
PA_PID=
KEEPER_PID=
cleanup() {
    [ -n "$KEEPER_PID" ] && kill "$KEEPER_PID" 2>/dev/null && wait "$KEEPER_PID" 2>/dev/null
    [ -n "$PA_PID" ] && kill "$PA_PID" 2>/dev/null && wait "$PA_PID" 2>/dev/null
    rm -rf "$DIR"
}
trap cleanup EXIT

# A server of our own: its own runtime, state and configuration directories and socket.
export XDG_RUNTIME_DIR=$DIR
export XDG_CONFIG_HOME=$DIR/config
export PULSE_STATE_PATH=$DIR/state
export PULSE_RUNTIME_PATH=$DIR/pulse
SOCKET=$DIR/native
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no --log-target=stderr \
    --log-level=error \
    -L "module-null-sink sink_name=kestrun_null rate=48000 channels=1 sink_properties=device.description=KestrunNull" \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$SOCKET" 2>"$DIR/pulseaudio.log" &
PA_PID=$!
export PULSE_SERVER=unix:$SOCKET
for _ in $(seq 50); do
    pactl info >/dev/null 2>&1 && break
    kill -0 "$PA_PID" 2>/dev/null || skip "pulseaudio did not start: $(cat "$DIR/pulseaudio.log")"
    sleep 0.1
done
pactl info >/dev/null 2>&1 || skip "pulseaudio did not answer"
pactl set-default-sink kestrun_null

if [ "$IDLE_SINK" = 0 ]; then
    pacat --playback --device=kestrun_null --raw --format=s16le --channels=1 --rate=48000 --latency-msec=10 \
        </dev/zero >/dev/null 2>&1 &
    KEEPER_PID=$!
    sleep 2.5 # past the null sink's first, idle-length render period
fi

echo "Machine: $(nproc) cores; $(uname -sr); server: $(pactl info | sed -n 's/^Server Version: /PulseAudio /p'), null sink 48 kHz mono; sink $([ "$IDLE_SINK" = 1 ] && echo idle || echo running)"
SDL_AUDIODRIVER=pulseaudio KESTRUN_LATENCY_SOURCE=kestrun_null.monitor \
    "$BIN" --benchmark_counters_tabular=true "${ARGS[@]+"${ARGS[@]}"}"
