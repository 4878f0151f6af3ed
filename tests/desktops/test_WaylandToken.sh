# SPDX-License-Identifier: GPL-3.0-or-later
# KWin with the program on Wayland itself (not its Xwayland): a second start launched with
# an activation token from the compositor (asked for by a launcher's window, which has the
# focus) brings the running program's minimized window back, shown and with the focus.
source "$KESTRUN_DESKTOP_LIB"

dk_start_bus
dk_start_kwin
dk_build_launcher

# KWin's own view of its windows, one "caption|minimized|active" line each (a script's
# output goes to KWin's log). Each run is named anew: these run in subshells too.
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
e2e_spawn launcher "$DK_LAUNCHER" 60
e2e_poll 10 grep -q '^token ' "$E2E_DIR/launcher.log" || e2e_fail "no token from KWin ($(cat "$E2E_DIR/launcher.log"))"
token=$(sed -n 's/^token //p' "$E2E_DIR/launcher.log" | head -n 1)
e2e_log "launcher's token: $token"
_launcher() { [ "$(grep -v '^token' "$E2E_DIR/launcher.log" | tail -n 1)" = "$1" ]; }
e2e_poll 5 _launcher active
e2e_expect_true "the launcher has the focus ($(kw_windows | tr '\n' ' '))" _launcher active

XDG_ACTIVATION_TOKEN=$token timeout 15 env -u DISPLAY QT_QPA_PLATFORM=wayland "$E2E_EXE" >"$E2E_DIR/second.log" 2>&1
e2e_expect_eq "the second start ends at once" "$?" 0
e2e_poll 10 _back
e2e_expect_true "the window is back with the focus ($(_main))" _back
e2e_poll 5 _launcher inactive
e2e_expect_true "the launcher lost it" _launcher inactive
e2e_expect_true "the first program still runs" kill -0 "$E2E_APP_PID"
e2e_finish
