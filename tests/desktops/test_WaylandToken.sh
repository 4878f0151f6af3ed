# SPDX-License-Identifier: GPL-3.0-or-later
# KWin with the program on Wayland itself (not its Xwayland): a second start launched with
# an activation token from the compositor (asked for by a launcher's window, which has the
# focus) brings the running program's minimized window back, shown and with the focus.
source "$KESTRUN_DESKTOP_LIB"
e2e_need cc wayland-scanner pkg-config

dk_start_bus
dk_start_kwin

# The launcher: a small client of the compositor's own protocols, built here.
protocols=$(pkg-config --variable=pkgdatadir wayland-protocols) || e2e_fail "wayland-protocols is not installed"
mkdir -p "$E2E_DIR/wl_token"
for xml in stable/xdg-shell/xdg-shell staging/xdg-activation/xdg-activation-v1; do
    name=$(basename "$xml")
    wayland-scanner client-header "$protocols/$xml.xml" "$E2E_DIR/wl_token/$name-client-protocol.h" &&
        wayland-scanner private-code "$protocols/$xml.xml" "$E2E_DIR/wl_token/$name-protocol.c" ||
        e2e_fail "wayland-scanner failed on $xml"
done
cc -std=c11 -D_GNU_SOURCE -Wall -Wextra -Werror -I"$E2E_DIR/wl_token" -o "$E2E_DIR/wl_token/wl_token" \
    "$DK_DIR/wl_token.c" "$E2E_DIR"/wl_token/*-protocol.c $(pkg-config --cflags --libs wayland-client) ||
    e2e_fail "cannot build the launcher client"

# KWin's own view of its windows, one "caption|minimized|active" line each (a script's
# output goes to KWin's log).
# Each run is named anew: these run in subshells too.
kw_windows() {
    local mark="kw$BASHPID-$RANDOM$RANDOM"
    local script=$E2E_DIR/$mark.js
    cat >"$script" <<JS
var cs = workspace.clientList();
for (var i = 0; i < cs.length; i++)
    print("$mark|" + cs[i].caption + "|" + cs[i].minimized + "|" + (workspace.activeClient === cs[i]));
print("$mark|end");
JS
    dk_bus_call org.kde.KWin /Scripting org.kde.kwin.Scripting.loadScript "string:$script" "string:$mark" >/dev/null &&
        dk_bus_call org.kde.KWin /Scripting org.kde.kwin.Scripting.start >/dev/null || return 1
    e2e_poll 5 grep -q "js: $mark|end" "$E2E_DIR/kwin.log" || return 1
    sed -n "s/^js: $mark|\(.*|.*|.*\)$/\1/p" "$E2E_DIR/kwin.log"
    dk_bus_call org.kde.KWin /Scripting org.kde.kwin.Scripting.unloadScript "string:$mark" >/dev/null
}
# kw_do JS: runs JS with c bound to the window captioned "Kestrun".
kw_do() {
    local mark="kw$BASHPID-$RANDOM$RANDOM"
    local script=$E2E_DIR/$mark.js
    cat >"$script" <<JS
var cs = workspace.clientList();
for (var i = 0; i < cs.length; i++) if (cs[i].caption == "Kestrun") { var c = cs[i]; $1; }
JS
    dk_bus_call org.kde.KWin /Scripting org.kde.kwin.Scripting.loadScript "string:$script" "string:$mark" >/dev/null &&
        dk_bus_call org.kde.KWin /Scripting org.kde.kwin.Scripting.start >/dev/null
    dk_bus_call org.kde.KWin /Scripting org.kde.kwin.Scripting.unloadScript "string:$mark" >/dev/null
}
_main() { kw_windows | grep "^Kestrun|"; }
_there() { [ -n "$(_main)" ]; }
_minimized() { [ "$(_main)" = "Kestrun|true|false" ]; }
_back() { [ "$(_main)" = "Kestrun|false|true" ]; }

e2e_prepare_app </dev/null
QT_LOGGING_RULES="kestrun.ui.debug=true" e2e_spawn app env -u DISPLAY QT_QPA_PLATFORM=wayland "$E2E_EXE"
E2E_APP_PID=$E2E_LAST_PID
e2e_poll 15 _there || e2e_fail "no main window (log: $(e2e_app_log); windows: $(kw_windows))"
e2e_expect_true "the program is on Wayland itself, not Xwayland" \
    bash -c '! xwininfo -root -tree 2>/dev/null | grep -q "\"Kestrun\""'
kw_do 'c.minimized = true'
e2e_poll 5 _minimized
e2e_expect_true "the window went from sight ($(_main))" _minimized

# The launcher's window has the focus when it asks for the token, and keeps it until the
# program is started.
mkfifo "$E2E_DIR/launcher.in"
e2e_spawn launcher sh -c 'exec "$1" <"$2"' launcher "$E2E_DIR/wl_token/wl_token" "$E2E_DIR/launcher.in"
exec 7>"$E2E_DIR/launcher.in"
e2e_poll 10 grep -q '^token ' "$E2E_DIR/launcher.log" || e2e_fail "no token from KWin ($(cat "$E2E_DIR/launcher.log"))"
token=$(sed -n 's/^token //p' "$E2E_DIR/launcher.log" | head -n 1)
e2e_log "launcher's token: $token"
e2e_expect_eq "the launcher has the focus" "$(tail -n 1 "$E2E_DIR/launcher.log")" "token $token"

XDG_ACTIVATION_TOKEN=$token timeout 15 env -u DISPLAY QT_QPA_PLATFORM=wayland "$E2E_EXE" >"$E2E_DIR/second.log" 2>&1
e2e_expect_eq "the second start ends at once" "$?" 0
e2e_poll 5 _back
e2e_expect_true "the window is back with the focus ($(_main))" _back
e2e_expect_eq "the launcher lost it" "$(tail -n 1 "$E2E_DIR/launcher.log")" inactive
e2e_expect_true "the first program still runs" kill -0 "$E2E_APP_PID"
exec 7>&-
e2e_finish
