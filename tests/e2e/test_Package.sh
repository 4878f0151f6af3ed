# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package end to end. The package is built from this build tree (CPack), checked
# (lintian, its dependencies against the archive) and unpacked into a private root, so the
# machine's own /usr stays as it is and tests running side by side do not meet. The
# installed program then runs from that read-only root as an unprivileged user: its
# settings go to that user's config folder, one instance per settings file, a crash leaves
# nothing that blocks the next start.
#
# The sanitizer build makes no package (its program needs the sanitizer's run time, which
# no user installs): there the same install rules fill the root through cmake --install.
source "$KESTRUN_E2E_LIB"
e2e_need setpriv cmp stat

BUILD=$(cd "$(dirname "$KESTRUN_EXE")/.." && pwd)
ROOT=$E2E_DIR/root
mkdir -p "$ROOT"
if grep -q '^KESTRUN_SANITIZE:BOOL=ON' "$BUILD/CMakeCache.txt"; then
    e2e_log "sanitizer build: installing with cmake --install, no package"
    cmake --install "$BUILD" --prefix "$ROOT/usr" >"$E2E_DIR/install.log" 2>&1 ||
        e2e_fail "cmake --install failed: $(cat "$E2E_DIR/install.log")"
else
    e2e_need cpack dpkg-deb lintian apt-get
    cpack -G DEB -B "$E2E_DIR/pkg" --config "$BUILD/CPackConfig.cmake" >"$E2E_DIR/cpack.log" 2>&1 ||
        e2e_fail "cpack failed: $(cat "$E2E_DIR/cpack.log")"
    deb=$(ls "$E2E_DIR"/pkg/kestrun_*_*.deb 2>/dev/null | head -n 1)
    [ -n "$deb" ] || e2e_fail "no kestrun_<version>_<arch>.deb made: $(cat "$E2E_DIR/cpack.log")"
    version=$(sed -n 's/^project(Kestrun VERSION \([0-9.]*\).*/\1/p' "$(dirname "$KESTRUN_E2E_LIB")/../../CMakeLists.txt")
    e2e_expect_eq "package file name" "$(basename "$deb")" "kestrun_${version}_$(dpkg --print-architecture).deb"
    depends=$(dpkg-deb -f "$deb" Depends)
    for dep in libsdl2-2.0-0 qt6-qpa-plugins libqt6widgets6 libc6; do
        e2e_expect_true "depends on $dep" grep -qE "(^|, )$dep( |,|$)" <<<"$depends"
    done
    # The one-copy socket is a plain local socket: no network library at every start.
    e2e_expect_true "no Qt Network" bash -c "! grep -q libqt6network6 <<<\"\$1\"" _ "$depends"
    e2e_expect_true "qt6-wayland only recommended" \
        bash -c "! grep -q qt6-wayland <<<'$depends' && dpkg-deb -f '$deb' Recommends | grep -qE '(^|, )qt6-wayland( |,|$)'"
    dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's|^\./|/|' >"$E2E_DIR/contents"
    APP_ID=io.github.kestrun.Kestrun
    for f in /usr/bin/kestrun /usr/share/kestrun/Kestrun.hlp /usr/share/applications/$APP_ID.desktop \
        /usr/share/metainfo/$APP_ID.metainfo.xml /usr/share/icons/hicolor/48x48/apps/$APP_ID.png \
        /usr/share/icons/hicolor/scalable/apps/$APP_ID.svg /usr/share/man/man1/kestrun.1.gz \
        /usr/share/doc/kestrun/copyright /usr/share/doc/kestrun/changelog.gz \
        /usr/share/bash-completion/completions/kestrun; do
        e2e_expect_true "package holds $f" grep -qx "$f" "$E2E_DIR/contents"
    done
    e2e_expect_true "nothing outside /usr" bash -c "! grep -v -e '^/usr/' -e '^/\$' '$E2E_DIR/contents'"
    lintian --fail-on error "$deb" >"$E2E_DIR/lintian.txt" 2>&1
    e2e_expect_eq "lintian: no errors" "$? $(grep -c '^E:' "$E2E_DIR/lintian.txt")" "0 0"
    grep -E '^(E|W):' "$E2E_DIR/lintian.txt" >&2
    # Its dependencies can be installed from the archive (a dry run: the machine is not changed).
    apt-get -s -q install "$deb" >"$E2E_DIR/apt.log" 2>&1
    e2e_expect_eq "apt can install it" "$?" 0
    dpkg-deb -x "$deb" "$ROOT" || e2e_fail "dpkg-deb -x failed"
    # Hardened as Debian builds are, stripped as Debian strips, the debug data beside.
    e2e_need readelf
    exe=$ROOT/usr/bin/kestrun
    e2e_expect_true "bound at start (BIND_NOW)" bash -c "readelf -dW '$exe' | grep -qE 'BIND_NOW|Flags:.* NOW'"
    e2e_expect_true "read-only relocations (RELRO)" bash -c "readelf -lW '$exe' | grep -q GNU_RELRO"
    e2e_expect_true "fortified functions" bash -c "readelf --dyn-syms -W '$exe' | grep -qE '__[a-z0-9_]+_chk(@|\\b)'"
    e2e_expect_true "stack protector" bash -c "readelf --dyn-syms -W '$exe' | grep -q __stack_chk_fail"
    e2e_expect_true "no symbol table" bash -c "! readelf -SW '$exe' | grep -qE '\\.symtab|\\.debug_'"
    e2e_expect_true "no .comment" bash -c "! readelf -SW '$exe' | grep -q '\\.comment'"
    dbgsym=$(ls "$E2E_DIR"/pkg/kestrun-dbgsym_"${version}"_*.*deb 2>/dev/null | head -n 1)
    if [ -n "$dbgsym" ]; then
        build_id=$(readelf -nW "$exe" | sed -n 's/.*Build ID: *\([0-9a-f]*\).*/\1/p')
        e2e_expect_true "dbgsym holds the program's debug data" \
            bash -c "dpkg-deb -c '$dbgsym' | grep -q 'usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug'"
        e2e_expect_eq "dbgsym depends on the program" "$(dpkg-deb -f "$dbgsym" Depends)" "kestrun (= $version)"
        lintian --fail-on error "$dbgsym" >"$E2E_DIR/lintian-dbgsym.txt" 2>&1
        e2e_expect_eq "lintian on dbgsym: no errors" "$? $(grep -c '^E:' "$E2E_DIR/lintian-dbgsym.txt")" "0 0"
    else
        e2e_expect_true "a -dbgsym package made" false
    fi
    e2e_expect_true "launcher runs kestrun from PATH" grep -qx 'Exec=kestrun' "$ROOT/usr/share/applications/$APP_ID.desktop"
    e2e_expect_true "launcher names its icon by the id" grep -qx "Icon=$APP_ID" "$ROOT/usr/share/applications/$APP_ID.desktop"
    # The metadata as the desktop's software centre and menus read it.
    e2e_need appstreamcli desktop-file-validate
    appstreamcli validate --no-net "$ROOT/usr/share/metainfo/$APP_ID.metainfo.xml" >"$E2E_DIR/appstream.log" 2>&1
    e2e_expect_eq "metainfo valid: $(tr '\n' ' ' <"$E2E_DIR/appstream.log")" "$?" 0
    e2e_expect_true "metainfo names the launcher" \
        grep -q "<launchable type=\"desktop-id\">$APP_ID.desktop</launchable>" "$ROOT/usr/share/metainfo/$APP_ID.metainfo.xml"
    desktop-file-validate "$ROOT/usr/share/applications/$APP_ID.desktop" >"$E2E_DIR/desktop-file.log" 2>&1
    e2e_expect_eq "launcher valid: $(tr '\n' ' ' <"$E2E_DIR/desktop-file.log")" "$?$(wc -c <"$E2E_DIR/desktop-file.log")" 00
    # The licence: the copyright file in machine-readable form, GPL-3.0-or-later, SimpleIni's own.
    copyright=$ROOT/usr/share/doc/kestrun/copyright
    e2e_expect_true "copyright: machine-readable" grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright"
    e2e_expect_true "copyright: GPL-3.0-or-later" grep -qx 'License: GPL-3.0-or-later' "$copyright"
    e2e_expect_true "copyright: SimpleIni's MIT licence" grep -qx 'License: Expat' "$copyright"
    e2e_expect_true "licence text at the source root" grep -q 'GNU GENERAL PUBLIC LICENSE' "$(dirname "$KESTRUN_E2E_LIB")/../../LICENSE"
fi
EXE=$ROOT/usr/bin/kestrun
[ -x "$EXE" ] || e2e_fail "no program at $EXE"
# The root belongs to root (or is read-only for a test run by anyone else), as /usr is.
chmod -R a-w "$ROOT/usr"
chmod 755 "$E2E_DIR"
find "$ROOT" -printf '%p %s %m %T@\n' | sort >"$E2E_DIR/root.before"

if [ "$(id -u)" -eq 0 ]; then
    RUN_UID=65534
    RUN_GID=65534
    RUN_AS=(setpriv --reuid=$RUN_UID --regid=$RUN_GID --clear-groups)
else
    RUN_UID=$(id -u)
    RUN_GID=$(id -g)
    RUN_AS=()
fi
RUN_HOME=$E2E_DIR/home
mkdir -p "$RUN_HOME/runtime"
chmod 700 "$RUN_HOME/runtime"
chown -R "$RUN_UID:$RUN_GID" "$RUN_HOME"
INI=$RUN_HOME/.config/kestrun/Kestrun.ini
export QT_LOGGING_RULES="kestrun.ui.info=true;kestrun.settings.info=true"

# as_user LOGNAME: the installed program as the unprivileged user, in the background.
# Its config home is the default one, ~/.config.
as_user() {
    e2e_spawn "$1" env -u XDG_CONFIG_HOME HOME="$RUN_HOME" XDG_RUNTIME_DIR="$RUN_HOME/runtime" \
        XDG_CACHE_HOME="$RUN_HOME/.cache" XDG_DATA_HOME="$RUN_HOME/.local/share" "${RUN_AS[@]}" "$EXE"
    E2E_APP_PID=$E2E_LAST_PID
    APP_LOG=$E2E_DIR/$1.log
}

# main_window: the running program's main window (the one captioned Kestrun), once shown.
main_window() {
    e2e_wait_window '^Kestrun$' "${1:-15}" | head -n 1
}

close_and_wait() {
    e2e_key "$1" alt+F4
    e2e_wait_exit 10 || e2e_fail "$2: the program did not end (log: $(cat "$APP_LOG"))"
    e2e_expect_eq "$2: exit status" "$E2E_APP_STATUS" 0
}

e2e_start_display --tray
e2e_clear_of_midnight

# --- First start: the settings file goes to the user's config folder.
as_user first
id=$(main_window) || e2e_fail "no main window (log: $(cat "$APP_LOG"))"
e2e_expect_true "log names the per-user file" grep -q "settings file $INI (per user" "$APP_LOG"
e2e_expect_true "help file from the data folder" test -f "$ROOT/usr/share/kestrun/Kestrun.hlp"

# A persistent event through the Event Parameters dialog, far from now.
when=$(e2e_time_in 7200)
e2e_key "$id" alt+n
dialog=$(e2e_wait_window '^Event Parameters$') || e2e_fail "no Event Parameters dialog"
dialog=$(head -n 1 <<<"$dialog")
e2e_key "$dialog" ctrl+a
timeout "$E2E_TIMEOUT" xdotool type --delay 30 "${when//:/}"
timeout "$E2E_TIMEOUT" xdotool key --clearmodifiers Tab
timeout "$E2E_TIMEOUT" xdotool type --delay 30 "Water the plants"
# Message, Silent, Till Message Closed, Disable, Persistent.
timeout "$E2E_TIMEOUT" xdotool key --clearmodifiers Tab Tab Tab Tab space Return
e2e_wait_no_window '^Event Parameters$' || e2e_fail "the dialog did not close"
e2e_screenshot package-first
# OK keeps the new event and puts the window away; the session's end saves.
e2e_key "$id" alt+k
e2e_poll 5 bash -c "! xwininfo -id $id | grep -q IsViewable"
kill -TERM "$E2E_APP_PID"
e2e_wait_exit 10 || e2e_fail "first run: SIGTERM did not end the program"
e2e_expect_eq "first run: exit status" "$E2E_APP_STATUS" 0
e2e_expect_true "settings file in the user's config folder" test -f "$INI"
e2e_expect_true "the event was saved" grep -qx "Event0=$when 0 0 0 Water the plants" "$INI"
e2e_expect_eq "config folder mode" "$(stat -c %a "$(dirname "$INI")")" 700
e2e_expect_eq "file mode" "$(stat -c %a "$INI")" 600
e2e_expect_eq "file owner" "$(stat -c %u "$INI")" "$RUN_UID"

# --- Restart: the event is back (the next save still writes it).
as_user restart
id=$(main_window) || e2e_fail "no main window after a restart (log: $(cat "$APP_LOG"))"
close_and_wait "$id" "restart"
e2e_expect_true "the event is back after a restart" grep -qx "Event0=$when 0 0 0 Water the plants" "$INI"

# --- Second start: the first one's window comes back, the second ends at once, the alarm
# fires once.
soon=$(e2e_time_in 8)
echo "Event1=$soon 1 0 0 Once only" >>"$INI"
as_user one
first_pid=$E2E_APP_PID
first_log=$APP_LOG
id=$(main_window) || e2e_fail "no main window (log: $(cat "$APP_LOG"))"
e2e_key "$id" Escape
e2e_poll 5 bash -c "! xwininfo -id $id | grep -q IsViewable" || e2e_fail "Cancel did not put the window away"
cp "$INI" "$E2E_DIR/ini.before-second"
as_user two
e2e_wait_exit 10
e2e_expect_eq "second start ends with status 0" "${E2E_APP_STATUS:-running}" 0
e2e_expect_true "second start reached the first" grep -q 'asked the running program' "$APP_LOG"
e2e_poll 5 e2e_viewable "$id"
e2e_expect_true "the first one's window is back" e2e_viewable "$id"
e2e_expect_true "the second left the file alone" cmp -s "$INI" "$E2E_DIR/ini.before-second"
E2E_APP_PID=$first_pid
APP_LOG=$first_log
boxes=$(e2e_wait_window '^Timer message!$' 15) || e2e_fail "the alarm did not fire (log: $(cat "$APP_LOG"))"
sleep 2
e2e_expect_eq "the alarm fired once" "$(xdotool search --onlyvisible --name '^Timer message!$' | wc -l)" 1
e2e_screenshot package-alarm
for b in $boxes; do e2e_key "$b" Return; done
e2e_wait_no_window '^Timer message!$'

# --- A crash: the next start is not blocked by what the killed one left.
kill -KILL "$first_pid"
e2e_wait_exit 5
e2e_expect_eq "killed" "$E2E_APP_STATUS" 137
as_user after-kill
id=$(main_window) || e2e_fail "no start after a SIGKILL (log: $(cat "$APP_LOG"))"
e2e_expect_true "started normally" bash -c "! grep -q 'asked the running program' '$APP_LOG'"

close_and_wait "$id" "after the crash"

# --- Nothing written under /usr: not in the private root, not beside the machine's own.
find "$ROOT" -printf '%p %s %m %T@\n' | sort >"$E2E_DIR/root.after"
e2e_expect_true "nothing written in the installed tree" cmp -s "$E2E_DIR/root.before" "$E2E_DIR/root.after"
e2e_expect_true "no settings file under /usr" bash -c "! ls /usr/bin/Kestrun.ini /usr/share/kestrun/Kestrun.ini 2>/dev/null"
e2e_expect_true "no crash report" bash -c "! grep -q -e 'Sanitizer' -e 'runtime error' '$E2E_DIR'/*.log"
e2e_finish
