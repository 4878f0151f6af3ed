# SPDX-License-Identifier: GPL-3.0-or-later
# sway with dunst as its notification server, the program on sway's Xwayland, another
# program full screen: the alarm's box comes up under it asking for attention, dunst shows
# the critical notification with its message, and a click on it brings the box over the
# full-screen window or, where sway keeps it below, leaves it asking for attention. A
# program that ends with a box open (SIGTERM) leaves nothing on dunst.
source "$KESTRUN_DESKTOP_LIB"
e2e_need xev xprop

dk_start_bus --user
dk_start_sway --xwayland
dk_start_dunst --user

e2e_clear_of_midnight
t1=$(e2e_time_in 4)
t2=$(e2e_time_in 8)
e2e_prepare_app <<INI
[Sound]
Duration=1
[Events]
Event0=$t1 1 0 0 Tea on sway
Event1=$t2 1 0 0 Second
INI
dk_spawn_user xev xev -event keyboard
e2e_poll 10 dk_sway_window 'Event Tester' >/dev/null || e2e_fail "no other window"
dk_swaymsg '[title="^Event Tester$"] fullscreen enable' >/dev/null
export QT_LOGGING_RULES="kestrun.ui.debug=true"
dk_start_app_user

# FIELD NAME: a field of sway's tree for the window named NAME.
_node() {
    dk_swaymsg -t get_tree | /usr/bin/python3 -c '
import json, sys
def walk(n):
    if n.get("name") == sys.argv[2] and n.get("pid"):
        print(str(n.get(sys.argv[1])).lower()); sys.exit()
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        walk(c)
walk(json.load(sys.stdin))' "$1" "$2"
}
_is() { [ "$(_node "$1" "$2")" = true ]; }
_hint_urgent() {
    local flags
    flags=$(dk_user xprop -id "$1" -f WM_HINTS 32c ' $0' WM_HINTS 2>/dev/null | awk '{ print $2 }')
    [ -n "$flags" ] && [ $((flags & 256)) -ne 0 ]
}
_displayed() { [ "$(dk_dunstctl count displayed)" = "$1" ]; }

e2e_poll 15 dk_sway_window 'Timer message!' >/dev/null || e2e_fail "no box (log: $(e2e_app_log))"
box=$(dk_user xdotool search --name '^Timer message!$' | head -n 1)
e2e_poll 3 _is urgent 'Timer message!'
e2e_expect_true "the box under the full-screen window asks for attention" _is urgent 'Timer message!'
e2e_expect_true "its urgency hint is set" _hint_urgent "$box"
e2e_expect_true "the full-screen window keeps the focus" _is focused 'Event Tester'

e2e_poll 5 _displayed 1
e2e_expect_eq "dunst shows the notification" "$(dk_dunstctl count displayed)" 1
e2e_expect_true "dunst shows its message" grep -qxF "	body: 'Tea on sway'" "$E2E_DIR/dunst.log"
e2e_expect_true "as a critical one" grep -qxF '	urgency: CRITICAL' "$E2E_DIR/dunst.log"

# dunst's notification at the output's top right, 10 px in and 50 px down.
dk_sway_pointer move 1100 70 sleep 0.2 down sleep 0.1 up || e2e_fail "sway took no pointer input"
_acted() { grep -q 'brought to front' "$E2E_DIR/app.log"; }
e2e_poll 5 _acted
e2e_expect_true "the click reaches the program" _acted
# sway 1.7 focuses no window over another's full screen, whatever focus_on_window_activation says.
_wanted() { _is focused 'Timer message!' || _is urgent 'Timer message!'; }
e2e_expect_true "the box comes over the full-screen window or still asks for attention" _wanted
e2e_poll 3 _displayed 0
e2e_expect_true "dunst closes the clicked notification" _displayed 0

e2e_poll 10 _displayed 1 || e2e_fail "no second notification (log: $(e2e_app_log))"
e2e_signal_app TERM
e2e_wait_exit 10 || e2e_fail "the program did not end on SIGTERM"
e2e_poll 5 _displayed 0
e2e_expect_eq "SIGTERM leaves nothing on dunst" "$(dk_dunstctl count displayed)" 0
ids=$(sed -n 's/^\tid: \([0-9]*\)$/\1/p' "$E2E_DIR/dunst.log" | tr '\n' ' ')
read -r first second _ <<<"$ids"
e2e_expect_eq "closed: the clicked one dismissed, the other withdrawn" "$(dk_dunst_closed | tr '\n' ';')" "$first 2;$second 3;"
e2e_finish
