# SPDX-License-Identifier: GPL-3.0-or-later
# A second start launched with a startup id hands it to the running program, whose window
# comes back carrying it (the window manager's way to tell a launch it asked for from a
# window stealing the focus); an id that is no token is left out, and the window still comes back.
# With an alarm box open the id is the box's, which keeps the keyboard.
source "$KESTRUN_E2E_LIB"

e2e_clear_of_midnight
e2e_start_display
due=$(e2e_time_in 8)
e2e_prepare_app <<INI
[Sound]
Duration=1
[Events]
Event0=$due 1 0 0 Startup id
INI
e2e_start_app
id=$(e2e_wait_window '^Kestrun$' 15 | head -n 1) || e2e_fail "no main window (log: $(e2e_app_log))"
e2e_poll 5 e2e_viewable "$id" || e2e_fail "main window not shown"

_hidden() { ! e2e_viewable "$id" || e2e_wm_state "$id" | grep -qw _NET_WM_STATE_HIDDEN; }
_startup_id() { xprop -id "${1:-$id}" -notype _NET_STARTUP_ID 2>/dev/null | sed -n 's/^_NET_STARTUP_ID = "\(.*\)"$/\1/p'; }
_back_with() { ! _hidden && [ "$(_startup_id)" = "$1" ]; }

for try in 'launcher-7-host-kestrun-0_TIME4242' 'bad id_TIME1'; do
    timeout 5 xdotool windowminimize --sync "$id"
    e2e_poll 5 _hidden || e2e_fail "the window did not go from sight"
    DESKTOP_STARTUP_ID=$try timeout 15 env -u XDG_ACTIVATION_TOKEN "$E2E_EXE" >"$E2E_DIR/second.log" 2>&1
    e2e_expect_eq "the second start ($try) ends at once" "$?" 0
    want=$try
    [ "$try" = 'bad id_TIME1' ] && want='launcher-7-host-kestrun-0_TIME4242'
    e2e_poll 5 _back_with "$want"
    e2e_expect_true "the window is back with startup id \"$want\" (has \"$(_startup_id)\")" _back_with "$want"
done

box=$(e2e_wait_window '^Timer message!$' 15 | head -n 1) || e2e_fail "no alarm box (log: $(e2e_app_log))"
timeout 5 xdotool windowminimize --sync "$id"
e2e_poll 5 _hidden || e2e_fail "the window did not go from sight"
DESKTOP_STARTUP_ID=launcher-8-host-kestrun-0_TIME4343 timeout 15 "$E2E_EXE" >"$E2E_DIR/second.log" 2>&1
e2e_expect_eq "the second start with a box open ends at once" "$?" 0
_box_has() { [ "$(_startup_id "$box")" = launcher-8-host-kestrun-0_TIME4343 ]; }
e2e_poll 5 _box_has
e2e_expect_true "the box has the startup id (has \"$(_startup_id "$box")\")" _box_has
e2e_expect_true "the window is back ($(e2e_wm_state "$id"))" bash -c "xwininfo -id $id | grep -q IsViewable"
e2e_finish
