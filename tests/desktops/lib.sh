# SPDX-License-Identifier: GPL-3.0-or-later
# Desktop-matrix harness, sourced by tests/desktops/test_*.sh, on top of the end-to-end
# harness (tests/e2e/lib.sh): real desktop components (a session bus, panels, Wayland
# compositors, a sound server, a session manager), each started here and ended when the
# test exits. Every wait is bounded.
#
# Compositors refuse to run as root, and CI runs as root: dk_user runs a command as
# uid 65534 then (with the test's own HOME and XDG_* folders, which it is given), and as
# the caller otherwise. Everything dk_spawn starts carries a tag in its environment, so
# whatever it left behind (Xwayland, a portal, a helper) is found and ended too, and a
# leftover fails the test.

# shellcheck source=../e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"

DK_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
DK_TAG=KESTRUN_DK_TAG=$E2E_DIR
DK_UID=$(id -u)
export HOME=$E2E_DIR/home
mkdir -p "$HOME"

# dk_user COMMAND...: as uid 65534 when running as root, else as is.
dk_user() {
    if [ "$DK_UID" -eq 0 ]; then
        setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"
    else
        "$@"
    fi
}

# dk_give_user: hands the test's folders to the user dk_user runs as.
dk_give_user() {
    [ "$DK_UID" -eq 0 ] || return 0
    chmod 755 "$E2E_DIR"
    chown -R 65534:65534 "$E2E_DIR" || e2e_fail "cannot hand $E2E_DIR to uid 65534"
}

# dk_spawn LOGNAME COMMAND...: e2e_spawn with the leftover tag.
dk_spawn() {
    local log=$1
    shift
    e2e_spawn "$log" env "$DK_TAG" "$@"
}

# dk_spawn_user LOGNAME COMMAND...: the same, as dk_user's user.
dk_spawn_user() {
    local log=$1
    shift
    if [ "$DK_UID" -eq 0 ]; then
        e2e_spawn "$log" env "$DK_TAG" setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"
    else
        e2e_spawn "$log" env "$DK_TAG" "$@"
    fi
}

# The tagged processes still alive, one "PID COMMAND" a line.
dk_tagged() {
    local env pid
    for env in /proc/[0-9]*/environ; do
        pid=${env#/proc/}
        pid=${pid%/environ}
        [ "$pid" = "$$" ] && continue
        { tr '\0' '\n' <"$env"; } 2>/dev/null | grep -qxF "$DK_TAG" || continue
        echo "$pid $({ tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null)"
    done
}

dk_cleanup() {
    local status=$? i left pid
    for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
        _e2e_stop_pid "${E2E_PIDS[i]}"
    done
    E2E_PIDS=()
    # Children of what was stopped get a moment to follow it.
    e2e_poll 3 _dk_none_tagged
    left=$(dk_tagged)
    if [ -n "$left" ]; then
        e2e_log "FAIL: left behind: $(echo "$left" | tr '\n' ';')"
        while read -r pid _; do kill -KILL "$pid" 2>/dev/null; done <<<"$left"
        status=1
    fi
    # libICE never unlinks its listening socket, so xfce4-session leaves it at every exit.
    for i in "${DK_ICE_SOCKETS[@]}"; do
        if [ -S "$i" ] && ! kill -0 "${i##*/}" 2>/dev/null; then
            rm -f "$i"
        fi
    done
    if ! e2e_poll 3 _dk_check_x_sockets; then
        e2e_log "FAIL: X server sockets left behind: ${DK_X_SOCKETS[*]}"
        for i in "${DK_X_SOCKETS[@]}"; do
            [ "$(stat -c %i "${i% *}" 2>/dev/null)" = "${i##* }" ] && rm -f "${i% *}"
        done
        status=1
    fi
    e2e_cleanup
    exit "$status"
}

DK_ICE_SOCKETS=()
DK_X_SOCKETS=()
DK_BUS_AS=()

_dk_none_tagged() {
    [ -z "$(dk_tagged)" ]
}
trap dk_cleanup EXIT

# --- Session bus ---------------------------------------------------------------

# dk_start_bus [--user]: a private session bus (for dk_user's user with --user: the bus
# admits only its own uid); sets DBUS_SESSION_BUS_ADDRESS.
dk_start_bus() {
    local bus=$E2E_DIR/runtime/bus
    local run=dk_spawn
    DK_BUS_AS=()
    mkdir -p "$E2E_DIR/runtime"
    e2e_bus_config "$E2E_DIR/runtime/bus.conf"
    if [ "${1:-}" = --user ]; then
        run=dk_spawn_user
        dk_give_user
        # Such a bus admits only its own user, so the test talks to it as that user too.
        [ "$DK_UID" -eq 0 ] && DK_BUS_AS=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
    fi
    "$run" bus dbus-daemon --config-file="$E2E_DIR/runtime/bus.conf" --nofork --nopidfile --address="unix:path=$bus"
    e2e_poll 10 test -S "$bus" || e2e_fail "the session bus did not start: $(cat "$E2E_DIR/bus.log")"
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$bus
    e2e_poll 10 dk_bus_call org.freedesktop.DBus / org.freedesktop.DBus.GetId >/dev/null ||
        e2e_fail "the session bus does not answer"
}

# dk_bus_call DEST PATH INTERFACE.METHOD [ARGS...]: a method call on the session bus,
# its reply on stdout.
dk_bus_call() {
    local dest=$1 path=$2 method=$3
    shift 3
    "${DK_BUS_AS[@]}" timeout 5 dbus-send --session --print-reply --dest="$dest" "$path" "$method" "$@" 2>/dev/null
}

# dk_bus_has NAME: the name has an owner on the session bus.
dk_bus_has() {
    dk_bus_call org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner "string:$1" | grep -q 'boolean true'
}

# --- xfce4-panel -----------------------------------------------------------------

DK_XFCONFD=/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd

# A panel along the bottom (along the top with DK_PANEL_TOP set) with a task list, the
# notification area (StatusNotifierItems and XEmbed icons) and a clock; configver 2 spares
# the first-start dialog.
_dk_panel_config() {
    local dir=$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml
    mkdir -p "$dir"
    cat >"$dir/xfce4-panel.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=8;x=640;y=1010"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="28"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
        <value type="int" value="3"/>
        <value type="int" value="4"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="tasklist"/>
    <property name="plugin-2" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
    </property>
    <property name="plugin-3" type="string" value="systray"/>
    <property name="plugin-4" type="string" value="clock"/>
  </property>
</channel>
XML
    [ -z "${DK_PANEL_TOP:-}" ] || sed -i 's/value="p=8;x=640;y=1010"/value="p=6;x=0;y=0"/' "$dir/xfce4-panel.xml"
}

# dk_start_xfconfd: the settings daemon the panel reads its configuration from.
dk_start_xfconfd() {
    [ -x "$DK_XFCONFD" ] || e2e_fail "xfconfd is missing (scripts/test --desktops installs it)"
    _dk_panel_config
    dk_spawn xfconfd "$DK_XFCONFD"
    e2e_poll 10 dk_bus_has org.xfce.Xfconf || e2e_fail "xfconfd did not start: $(cat "$E2E_DIR/xfconfd.log")"
}

# dk_start_panel: xfce4-panel; ready once its notification area owns the
# StatusNotifierWatcher. Sets DK_PANEL_PID.
dk_start_panel() {
    e2e_need xfce4-panel
    dk_spawn panel xfce4-panel --disable-wm-check
    DK_PANEL_PID=$E2E_LAST_PID
    e2e_poll 20 dk_bus_has org.kde.StatusNotifierWatcher ||
        e2e_fail "the panel's notification area did not start: $(cat "$E2E_DIR/panel.log")"
}

# dk_stop_panel: ends the panel and waits for its watcher to leave the bus.
dk_stop_panel() {
    _e2e_stop_pid "$DK_PANEL_PID"
    e2e_poll 10 _dk_no_bus_name org.kde.StatusNotifierWatcher
}

# dk_sni_items: the StatusNotifierItems registered with the watcher, one a line.
dk_sni_items() {
    dk_bus_call org.kde.StatusNotifierWatcher /StatusNotifierWatcher org.freedesktop.DBus.Properties.Get \
        string:org.kde.StatusNotifierWatcher string:RegisteredStatusNotifierItems |
        sed -n 's/^ *string "\(.*\)"$/\1/p'
}

# dk_bus_pid NAME: the process id behind a bus name.
dk_bus_pid() {
    dk_bus_call org.freedesktop.DBus / org.freedesktop.DBus.GetConnectionUnixProcessID "string:$1" |
        sed -n 's/^ *uint32 \([0-9]*\)$/\1/p'
}

# dk_sni_of PID: the item ("SERVICE/PATH" as the watcher lists it) that PID registered.
dk_sni_of() {
    local item
    for item in $(dk_sni_items); do
        [ "$(dk_bus_pid "${item%%/*}")" = "$1" ] && { echo "$item"; return 0; }
    done
    return 1
}

# --- PipeWire --------------------------------------------------------------------

# dk_start_pipewire: PipeWire and WirePlumber in the test's runtime folder, with no
# PulseAudio server, and a null sink "kestrun-sink" as the default output. Needs
# dk_start_bus first (WirePlumber talks to the session bus).
dk_start_pipewire() {
    e2e_need pipewire wireplumber pw-cli pw-record wpctl
    export XDG_STATE_HOME=$E2E_DIR/state
    mkdir -p "$XDG_STATE_HOME"
    dk_spawn pipewire pipewire
    e2e_poll 10 test -S "$XDG_RUNTIME_DIR/pipewire-0" || e2e_fail "pipewire did not start: $(cat "$E2E_DIR/pipewire.log")"
    dk_spawn wireplumber wireplumber
    e2e_poll 10 _dk_wireplumber_ready || e2e_fail "wireplumber did not start: $(cat "$E2E_DIR/wireplumber.log")"
    timeout 10 pw-cli create-node adapter '{ factory.name=support.null-audio-sink node.name=kestrun-sink
        media.class=Audio/Sink object.linger=true audio.position=[FL FR]
        node.description="Kestrun test sink" object.path="kestrun-sink" }' >"$E2E_DIR/sink.log" 2>&1 ||
        e2e_fail "no null sink: $(cat "$E2E_DIR/sink.log")"
    e2e_poll 10 _dk_sink_default || e2e_fail "the null sink is not the default output: $(timeout 5 wpctl status)"
}

_dk_wireplumber_ready() {
    timeout 5 pw-cli ls Client 2>/dev/null | grep -q WirePlumber
}

_dk_sink_default() {
    timeout 5 wpctl status 2>/dev/null | grep -qE '^ *│? *\* +[0-9]+\. Kestrun test sink'
}

# dk_record_sink FILE: records what the null sink plays, mono 48 kHz 16 bit, until
# dk_stop_recording. Sets DK_RECORD_PID.
dk_record_sink() {
    dk_spawn pw-record pw-record --target kestrun-sink -P '{ stream.capture.sink=true }' \
        --rate 48000 --channels 1 --format s16 "$1"
    DK_RECORD_PID=$E2E_LAST_PID
    e2e_poll 10 _dk_recording || e2e_fail "pw-record did not start: $(cat "$E2E_DIR/pw-record.log")"
}

_dk_recording() {
    timeout 5 pw-cli ls Node 2>/dev/null | grep -q 'node.name = "pw-record"'
}

# dk_stop_recording: ends pw-record so that its file is complete.
dk_stop_recording() {
    kill -INT "$DK_RECORD_PID" 2>/dev/null
    e2e_poll 5 _e2e_gone "$DK_RECORD_PID" || kill -KILL "$DK_RECORD_PID" 2>/dev/null
    wait "$DK_RECORD_PID" 2>/dev/null
    return 0
}

# dk_tones FILE: the steady tones in a recording, "START LENGTH HZ" a line.
dk_tones() {
    /usr/bin/python3 "$DK_DIR/tones.py" "$1"
}

# dk_within_percent ACTUAL EXPECTED PERCENT
dk_within_percent() {
    awk -v a="$1" -v e="$2" -v p="$3" 'BEGIN { d = a - e; if (d < 0) d = -d; exit !(d <= e * p / 100) }'
}

# --- The program as the unprivileged user ----------------------------------------------

# dk_start_app_user [ARGS...]: e2e_start_app as dk_user's user (the test's folders must
# be handed over with dk_give_user first).
dk_start_app_user() {
    [ -n "${E2E_EXE:-}" ] || e2e_fail "dk_start_app_user before e2e_prepare_app"
    dk_give_user
    if [ "$DK_UID" -eq 0 ]; then
        e2e_spawn app setpriv --reuid=65534 --regid=65534 --clear-groups -- "$E2E_EXE" "$@"
    else
        e2e_spawn app "$E2E_EXE" "$@"
    fi
    E2E_APP_PID=$E2E_LAST_PID
}

# --- sway ----------------------------------------------------------------------------

# dk_start_sway [--xwayland]: sway headless (software rendering, one 1280x1024 output) as
# dk_user's user; with --xwayland its X server is started and DISPLAY set. Sets
# WAYLAND_DISPLAY and SWAYSOCK.
dk_start_sway() {
    e2e_need sway swaymsg
    local xwayland=disable
    [ "${1:-}" = --xwayland ] && xwayland=enable
    cat >"$E2E_DIR/sway.conf" <<CONF
xwayland $xwayland
output HEADLESS-1 resolution 1280x1024 position 0 0
focus_follows_mouse no
CONF
    dk_give_user
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        dk_spawn_user sway sway -c "$E2E_DIR/sway.conf"
    DK_SWAY_PID=$E2E_LAST_PID
    e2e_poll 15 _dk_sway_ready || e2e_fail "sway did not start: $(cat "$E2E_DIR/sway.log")"
    SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*."$DK_SWAY_PID".sock)
    export SWAYSOCK
    local wl
    wl=$(ls "$XDG_RUNTIME_DIR" | grep -E '^wayland-[0-9]+$' | head -n 1)
    [ -n "$wl" ] || e2e_fail "sway made no Wayland socket"
    export WAYLAND_DISPLAY=$wl
    unset DISPLAY
    if [ "$xwayland" = enable ]; then
        rm -f "$E2E_DIR/sway-display"
        dk_swaymsg exec "echo \$DISPLAY > $E2E_DIR/sway-display" >/dev/null
        e2e_poll 10 test -s "$E2E_DIR/sway-display" || e2e_fail "sway told no X display"
        export DISPLAY=$(cat "$E2E_DIR/sway-display")
        _dk_note_x_socket "${DISPLAY#:}"
    fi
    e2e_log "sway on $WAYLAND_DISPLAY${DISPLAY:+, Xwayland $DISPLAY}"
}

_dk_sway_ready() {
    ls "$XDG_RUNTIME_DIR"/sway-ipc.*."$DK_SWAY_PID".sock >/dev/null 2>&1 &&
        ls "$XDG_RUNTIME_DIR" | grep -qE '^wayland-[0-9]+$'
}

# dk_swaymsg ARGS...: swaymsg to the test's sway.
dk_swaymsg() {
    dk_user timeout 5 swaymsg -s "$SWAYSOCK" "$@"
}

# dk_sway_windows: the windows sway shows, "NAME<TAB>SHELL<TAB>X Y W H<TAB>PID<TAB>URGENT"
# a line.
dk_sway_windows() {
    dk_swaymsg -t get_tree | /usr/bin/python3 "$DK_DIR/swaytree.py"
}

# dk_sway_window NAME: the line of dk_sway_windows for the window named NAME exactly.
dk_sway_window() {
    dk_sway_windows | awk -F '\t' -v n="$1" '$1 == n' | head -n 1 | grep .
}

# X sockets the compositors' X servers made, as "PATH INODE": none may outlive the test.
# Another server may take the display number once ours has gone, with a socket of its own.
_dk_note_x_socket() {
    local path=/tmp/.X11-unix/X$1 inode
    inode=$(stat -c %i "$path" 2>/dev/null) && DK_X_SOCKETS+=("$path $inode")
    return 0
}

_dk_check_x_sockets() {
    local entry
    for entry in "${DK_X_SOCKETS[@]}"; do
        [ "$(stat -c %i "${entry% *}" 2>/dev/null)" = "${entry##* }" ] && return 1
    done
    return 0
}

# dk_sway_pointer STEP...: a virtual pointer in sway, which has no input device of its own;
# steps: move X Y, down, up, sleep S (the left button).
dk_sway_pointer() {
    dk_user timeout 20 /usr/bin/python3 "$DK_DIR/wl_pointer.py" "$@"
}

# dk_stop_sway: ends sway (and so its Xwayland) and waits until its X socket is gone.
dk_stop_sway() {
    _e2e_stop_pid "$DK_SWAY_PID"
    e2e_poll 5 _dk_check_x_sockets || e2e_log "sway's X server left its socket"
    unset WAYLAND_DISPLAY SWAYSOCK DISPLAY
}

# --- mutter --------------------------------------------------------------------------

# dk_start_mutter: mutter headless with one 1280x1024 virtual monitor and Xwayland, on the
# test's session bus (dk_start_bus first). Sets WAYLAND_DISPLAY, DISPLAY and XAUTHORITY.
dk_start_mutter() {
    e2e_need mutter
    local wl=kestrun-wl-$$
    dk_spawn mutter mutter --wayland --headless --virtual-monitor 1280x1024 --wayland-display="$wl"
    DK_MUTTER_PID=$E2E_LAST_PID
    e2e_poll 20 _dk_mutter_ready || e2e_fail "mutter did not start: $(cat "$E2E_DIR/mutter.log")"
    local n
    n=$(sed -n 's/.*Using public X11 display :\([0-9]*\),.*/\1/p' "$E2E_DIR/mutter.log" | head -n 1)
    _dk_note_x_socket "$n"
    _dk_note_x_socket "$(sed -n 's/.*(using :\([0-9]*\) for managed services).*/\1/p' "$E2E_DIR/mutter.log" | head -n 1)"
    export WAYLAND_DISPLAY=$wl DISPLAY=:$n
    XAUTHORITY=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* | head -n 1)
    export XAUTHORITY
    e2e_poll 10 _e2e_wm_ready || e2e_fail "mutter's Xwayland does not answer on $DISPLAY"
    # A window mapped before mutter manages X11 windows is never shown: wait for one it frames.
    _e2e_wm_takes_windows || e2e_fail "mutter frames no X11 window: $(cat "$E2E_DIR/mutter.log")"
    e2e_log "mutter on $WAYLAND_DISPLAY, Xwayland $DISPLAY"
}

_dk_mutter_ready() {
    grep -q 'Using public X11 display' "$E2E_DIR/mutter.log" && ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* >/dev/null 2>&1 &&
        test -S "$XDG_RUNTIME_DIR/kestrun-wl-$$" && dk_bus_has org.gnome.Mutter.RemoteDesktop
}

# dk_mutter_pointer STEP...: the pointer and its left button driven through mutter
# (X test input reaches no window on its Xwayland); steps: move X Y, down, up, sleep S.
dk_mutter_pointer() {
    timeout 20 /usr/bin/python3 "$DK_DIR/mutter_pointer.py" "$@"
}

# --- GNOME Shell ---------------------------------------------------------------------

# dk_start_gnome_shell: GNOME Shell headless (one 1280x1024 virtual monitor, Xwayland, its
# own notification server) on the test's session bus (dk_start_bus first), with a second
# bus standing in for the system bus it asks logind on. Sets WAYLAND_DISPLAY, DISPLAY and
# XAUTHORITY.
dk_start_gnome_shell() {
    e2e_need gnome-shell gjs
    local wl=kestrun-gs-$$ sys=$E2E_DIR/runtime/system-bus
    dk_spawn sysbus dbus-daemon --session --nofork --nopidfile --address="unix:path=$sys"
    e2e_poll 10 test -S "$sys" || e2e_fail "the stand-in system bus did not start: $(cat "$E2E_DIR/sysbus.log")"
    DBUS_SYSTEM_BUS_ADDRESS=unix:path=$sys dk_spawn gnome-shell gnome-shell --wayland --headless \
        --virtual-monitor 1280x1024 --wayland-display="$wl"
    e2e_poll 30 _dk_gnome_shell_ready "$wl" ||
        e2e_fail "GNOME Shell did not start: $(tail -n 20 "$E2E_DIR/gnome-shell.log")"
    local n
    n=$(sed -n 's/.*Using public X11 display :\([0-9]*\),.*/\1/p' "$E2E_DIR/gnome-shell.log" | head -n 1)
    _dk_note_x_socket "$n"
    _dk_note_x_socket "$(sed -n 's/.*(using :\([0-9]*\) for managed services).*/\1/p' "$E2E_DIR/gnome-shell.log" | head -n 1)"
    export WAYLAND_DISPLAY=$wl DISPLAY=:$n
    XAUTHORITY=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* | head -n 1)
    export XAUTHORITY
    e2e_poll 10 _e2e_wm_ready || e2e_fail "GNOME Shell's Xwayland does not answer on $DISPLAY"
    e2e_log "GNOME Shell on $WAYLAND_DISPLAY, Xwayland $DISPLAY"
}

# dk_gnome_pointer STEP...: dk_mutter_pointer's steps on GNOME Shell's 1280x1024 monitor,
# counted from its bottom right corner (the top left one opens the overview).
dk_gnome_pointer() {
    timeout 20 /usr/bin/python3 "$DK_DIR/mutter_pointer.py" --from-corner 1280 1024 "$@"
}

# dk_gnome_overview: whether the shell's overview is open.
dk_gnome_overview() {
    dk_bus_call org.gnome.Shell /org/gnome/Shell org.freedesktop.DBus.Properties.Get \
        string:org.gnome.Shell string:OverviewActive | grep -q 'boolean true'
}

_dk_gnome_shell_ready() {
    grep -q 'Using public X11 display' "$E2E_DIR/gnome-shell.log" && test -S "$XDG_RUNTIME_DIR/$1" &&
        ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* >/dev/null 2>&1 && dk_bus_has org.freedesktop.Notifications
}

# --- KWin ----------------------------------------------------------------------------

# dk_start_kwin: KWin (Wayland, one 1280x1024 virtual output, Xwayland) on the test's session
# bus (dk_start_bus first). The installed binary carries a file capability the sandbox
# refuses, so a copy runs, under its own name (it finds its platform plugin by it), with
# Qt's platform left to it. Sets WAYLAND_DISPLAY and DISPLAY.
dk_start_kwin() {
    e2e_need kwin_wayland
    local wl=kestrun-kw-$$ dir=$E2E_DIR/kwin
    mkdir -p "$dir"
    cp "$(command -v kwin_wayland)" "$dir/kwin_wayland" || e2e_fail "cannot copy kwin_wayland"
    rm -f "$E2E_DIR/kwin-display"
    dk_spawn kwin env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY "$dir/kwin_wayland" --virtual --xwayland --width 1280 --height 1024 --socket "$wl" \
        --no-lockscreen --exit-with-session "sh -c 'echo \$DISPLAY > $E2E_DIR/kwin-display; exec sleep 3600'"
    e2e_poll 30 test -s "$E2E_DIR/kwin-display" || e2e_fail "KWin did not start: $(tail -n 20 "$E2E_DIR/kwin.log")"
    export WAYLAND_DISPLAY=$wl DISPLAY=$(cat "$E2E_DIR/kwin-display")
    _dk_note_x_socket "${DISPLAY#:}"
    e2e_poll 10 _e2e_wm_ready || e2e_fail "KWin's Xwayland does not answer on $DISPLAY"
    e2e_log "KWin on $WAYLAND_DISPLAY, Xwayland $DISPLAY"
}

# dk_build_launcher: builds the tests' Wayland launcher (wl_token.c: a window of its own that
# asks the compositor for an activation token once it has the focus, and prints it) from
# the compositor protocols' XML; sets DK_LAUNCHER to it.
dk_build_launcher() {
    e2e_need cc wayland-scanner pkg-config
    local protocols dir=$E2E_DIR/wl_token xml name
    protocols=$(pkg-config --variable=pkgdatadir wayland-protocols) || e2e_fail "wayland-protocols is not installed"
    mkdir -p "$dir"
    for xml in stable/xdg-shell/xdg-shell staging/xdg-activation/xdg-activation-v1; do
        name=$(basename "$xml")
        wayland-scanner client-header "$protocols/$xml.xml" "$dir/$name-client-protocol.h" &&
            wayland-scanner private-code "$protocols/$xml.xml" "$dir/$name-protocol.c" ||
            e2e_fail "wayland-scanner failed on $xml"
    done
    # shellcheck disable=SC2046 # pkg-config's words
    cc -std=c11 -D_GNU_SOURCE -Wall -Wextra -Werror -I"$dir" -o "$dir/wl_token" "$DK_DIR/wl_token.c" \
        "$dir"/*-protocol.c $(pkg-config --cflags --libs wayland-client) || e2e_fail "cannot build the launcher"
    chmod -R a+rX "$dir"
    DK_LAUNCHER=$dir/wl_token
}

# --- xfce4-session -------------------------------------------------------------------

# dk_start_session: xfce4-session on the test's display and bus (e2e_start_display,
# dk_start_bus, dk_start_xfconfd first), with a session of one command that ends at once:
# no window manager, panel, agents or autostart programs of its own. Sets SESSION_MANAGER for the programs started after.
dk_start_session() {
    e2e_need xfce4-session xfce4-session-logout
    local dir=$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml
    mkdir -p "$dir" "$E2E_DIR/xdg"
    cat >"$dir/xfce4-session.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-session" version="1.0">
  <property name="general" type="empty">
    <property name="FailsafeSessionName" type="string" value="Failsafe"/>
    <property name="SaveOnExit" type="bool" value="false"/>
    <property name="AutoSave" type="bool" value="false"/>
  </property>
  <property name="splash" type="empty">
    <property name="Engine" type="string" value=""/>
  </property>
  <property name="startup" type="empty">
    <property name="ssh-agent" type="empty">
      <property name="enabled" type="bool" value="false"/>
    </property>
    <property name="gpg-agent" type="empty">
      <property name="enabled" type="bool" value="false"/>
    </property>
  </property>
  <property name="sessions" type="empty">
    <property name="Failsafe" type="empty">
      <property name="IsFailsafe" type="bool" value="true"/>
      <property name="Count" type="int" value="1"/>
      <property name="Client0_Command" type="array">
        <value type="string" value="true"/>
      </property>
      <property name="Client0_PerScreen" type="bool" value="false"/>
    </property>
  </property>
</channel>
XML
    # The machine's autostart entries stay out of the test's session. xfce4-session reads
    # /etc/xdg/autostart whatever XDG_CONFIG_DIRS says, so each entry there is also masked
    # by a hidden one of the same name in the session's own config folder.
    mkdir -p "$XDG_CONFIG_HOME/autostart"
    local entry
    for entry in /etc/xdg/autostart/*.desktop; do
        [ -e "$entry" ] || continue
        printf '[Desktop Entry]\nType=Application\nName=masked\nHidden=true\n' \
            >"$XDG_CONFIG_HOME/autostart/${entry##*/}"
    done
    XDG_CONFIG_DIRS=$E2E_DIR/xdg dk_spawn session xfce4-session --disable-tcp
    DK_SESSION_PID=$E2E_LAST_PID
    e2e_poll 15 _dk_session_ready || e2e_fail "xfce4-session did not start: $(cat "$E2E_DIR/session.log"; ls -la /tmp/.ICE-unix; dk_bus_call org.freedesktop.DBus / org.freedesktop.DBus.ListNames)"
    local host
    host=$(uname -n)
    export SESSION_MANAGER="local/$host:@/tmp/.ICE-unix/$DK_SESSION_PID,unix/$host:/tmp/.ICE-unix/$DK_SESSION_PID"
    DK_ICE_SOCKETS+=("/tmp/.ICE-unix/$DK_SESSION_PID")
}

_dk_session_ready() {
    test -S "/tmp/.ICE-unix/$DK_SESSION_PID" && dk_bus_has org.xfce.SessionManager
}


# --- Notifications -------------------------------------------------------------------

# dk_start_notifyd [--user] [--markup] [--actions]: the tests' notification server on the
# session bus (as dk_user's user; one that reads markup; one that takes actions, clicked with
# dk_click_notification); every call it gets is a JSON line in $DK_NOTIFY_LOG. Sets
# DK_NOTIFYD_PID.
dk_start_notifyd() {
    DK_NOTIFY_LOG=$E2E_DIR/notifications.jsonl
    : >"$DK_NOTIFY_LOG"
    local run=dk_spawn markup= actions=
    while [ $# -gt 0 ]; do
        case "$1" in
            --user) run=dk_spawn_user; dk_give_user ;;
            --markup) markup=markup ;;
            --actions) actions=actions ;;
            *) e2e_fail "dk_start_notifyd: unknown option $1" ;;
        esac
        shift
    done
    "$run" notifyd /usr/bin/python3 "$DK_DIR/notifyd.py" "$DK_NOTIFY_LOG" $markup $actions
    DK_NOTIFYD_PID=$E2E_LAST_PID
    e2e_poll 10 dk_bus_has org.freedesktop.Notifications ||
        e2e_fail "the notification server did not start: $(cat "$E2E_DIR/notifyd.log")"
}

# dk_click_notification ID [TOKEN]: a click on the notification, as a user's: the server
# hands over TOKEN (an activation token) first when one is given.
dk_click_notification() {
    dk_bus_call org.freedesktop.Notifications /org/freedesktop/Notifications org.kestrun.Test.Click \
        "uint32:$1" "string:${2:-}" >/dev/null
}

# dk_invoke_action ID ACTION: a press on one of the notification's buttons (ACTION is its key).
dk_invoke_action() {
    dk_bus_call org.freedesktop.Notifications /org/freedesktop/Notifications org.kestrun.Test.Invoke \
        "uint32:$1" "string:$2" >/dev/null
}

# dk_stop_notifyd: ends the server and waits for its name to leave the bus.
dk_stop_notifyd() {
    _e2e_stop_pid "$DK_NOTIFYD_PID"
    e2e_poll 10 _dk_no_bus_name org.freedesktop.Notifications
}

_dk_no_bus_name() {
    ! dk_bus_has "$1"
}

# dk_notifications CALL: the logged calls of that name (Notify, CloseNotification), as
# tab-separated fields: id, summary, body, urgency, app_icon (Notify) or id (Close).
dk_notifications() {
    /usr/bin/python3 - "$DK_NOTIFY_LOG" "$1" <<'PY'
import json, sys
for line in open(sys.argv[1], encoding="utf-8"):
    r = json.loads(line)
    if r["call"] != sys.argv[2]:
        continue
    if r["call"] == "Notify":
        print("\t".join([str(r["id"]), r["summary"], r["body"], str(r["hints"].get("urgency", "")), r["app_icon"]]))
    else:
        print(r["id"])
PY
}

# --- AT-SPI and xfce4-notifyd --------------------------------------------------------

# dk_start_atspi: the accessibility bus on the test's session bus (dk_start_bus first);
# toolkits started after it show their windows' contents there.
dk_start_atspi() {
    e2e_need /usr/libexec/at-spi-bus-launcher
    dk_spawn atspi /usr/libexec/at-spi-bus-launcher --launch-immediately
    e2e_poll 10 _dk_atspi_ready || e2e_fail "the accessibility bus did not start: $(cat "$E2E_DIR/atspi.log")"
}

_dk_atspi_ready() {
    dk_bus_call org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null
}

DK_XFCE4_NOTIFYD=/usr/lib/x86_64-linux-gnu/xfce4/notifyd/xfce4-notifyd

# dk_start_xfce4_notifyd: XFCE's notification server on the test's display and session bus
# (dk_start_xfconfd first, for its settings; dk_start_atspi first, for
# dk_xfce4_notifications). Sets DK_XFCE4_NOTIFYD_PID.
dk_start_xfce4_notifyd() {
    [ -x "$DK_XFCE4_NOTIFYD" ] || e2e_fail "xfce4-notifyd is missing (scripts/test --desktops installs it)"
    dk_spawn xfce4-notifyd "$DK_XFCE4_NOTIFYD"
    DK_XFCE4_NOTIFYD_PID=$E2E_LAST_PID
    # Asked by owner only: a call to the bare name would start whichever server the bus can.
    e2e_poll 10 dk_bus_has org.freedesktop.Notifications ||
        e2e_fail "xfce4-notifyd did not start: $(cat "$E2E_DIR/xfce4-notifyd.log")"
    [ "$(dk_bus_pid org.freedesktop.Notifications)" = "$DK_XFCE4_NOTIFYD_PID" ] ||
        e2e_fail "another notification server took the bus name"
}

# dk_xfce4_notifications: the notifications xfce4-notifyd shows, one a line: its texts
# (summary, body) and buttons ("NAME X Y WIDTH HEIGHT"), tab-separated.
dk_xfce4_notifications() {
    timeout 10 /usr/bin/python3 "$DK_DIR/notifyd_windows.py" "$DK_XFCE4_NOTIFYD_PID"
}

# --- dunst ---------------------------------------------------------------------------

# dk_start_dunst [--user]: dunst, a notification server users run, on the test's bus and
# display (as dk_user's user with --user), with its stock settings but for a left click that
# invokes the notification's default action and closes it, as many set it. It prints each
# notification it shows to $E2E_DIR/dunst.log; dk_dunst_closed tells the closes. Sets
# DK_DUNST_PID.
dk_start_dunst() {
    e2e_need dunst dunstctl dbus-monitor
    local run=dk_spawn
    sed 's/^\( *mouse_left_click\) *=.*/\1 = do_action, close_current/' /etc/xdg/dunst/dunstrc >"$E2E_DIR/dunstrc"
    if [ "${1:-}" = --user ]; then
        run=dk_spawn_user
        dk_give_user
    fi
    "$run" closed-signals dbus-monitor --session \
        "type='signal',interface='org.freedesktop.Notifications',member='NotificationClosed'"
    # Monitoring from its NameLost on.
    e2e_poll 10 grep -q 'member=NameLost' "$E2E_DIR/closed-signals.log" ||
        e2e_fail "dbus-monitor did not start: $(cat "$E2E_DIR/closed-signals.log")"
    "$run" dunst dunst -config "$E2E_DIR/dunstrc" -print
    DK_DUNST_PID=$E2E_LAST_PID
    e2e_poll 10 _dk_dunst_ready || e2e_fail "dunst did not start: $(cat "$E2E_DIR/dunst.log")"
}

_dk_dunst_ready() {
    dk_bus_call org.freedesktop.Notifications /org/freedesktop/Notifications \
        org.freedesktop.Notifications.GetServerInformation | grep -q '"dunst"'
}

# dk_dunstctl ARGS...: dunstctl to the test's dunst.
dk_dunstctl() {
    "${DK_BUS_AS[@]}" timeout 5 dunstctl "$@"
}

# dk_dunst_closed: the notifications closed so far, "ID REASON" a line.
dk_dunst_closed() {
    awk '/member=NotificationClosed/ { n = 1; next }
         n == 1 && /uint32/ { id = $2; n = 2; next }
         n == 2 && /uint32/ { print id, $2; n = 0 }' "$E2E_DIR/closed-signals.log"
}
