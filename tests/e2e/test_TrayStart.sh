# SPDX-License-Identifier: GPL-3.0-or-later
# --tray starts with only the notification icon: no window until the icon's left click.
# The icon's menu (right click) and tip; "Start at Login" writes an autostart entry for the
# running copy (a folder of one's own whose name needs quoting), which a session's launcher
# starts in the tray, and removes it again. With no notification area --tray shows the window.
source "$KESTRUN_E2E_LIB"

# The program's managed (top-level, not embedded) windows named Kestrun that are shown.
main_windows() {
    local w
    for w in $(xprop -root _NET_CLIENT_LIST 2>/dev/null | sed -n 's/.*# *//p' | tr -d ,); do
        [ "$(xdotool getwindowname "$w" 2>/dev/null)" = Kestrun ] && e2e_viewable "$w" && printf '%d\n' "$w"
    done
}
_has_main() { [ -n "$(main_windows)" ]; }
_has_icon() { [ -n "$(e2e_tray_icons)" ]; }

# The program's visible windows other than the icon: a tip, a menu.
popups() {
    local icons w
    icons=$(e2e_tray_icons | while read -r w; do printf '%d\n' "$w"; done)
    for w in $(xdotool search --onlyvisible --class '^kestrun$' 2>/dev/null); do
        ! grep -qx "$w" <<<"$icons" && ! main_windows | grep -qx "$w" && echo "$w"
    done
}
_has_popup() { [ -n "$(popups)" ]; }

icon_at() {
    local ix iy iw ih
    read -r ix iy iw ih < <(e2e_geometry "$(e2e_tray_icons | tail -n 1)")
    echo $((ix + iw / 2)) $((iy + ih / 2))
}

# Opens the icon's menu and chooses the Nth item by keyboard (hidden items are skipped).
choose() {
    local x y i
    read -r x y < <(icon_at)
    # A click while the pointer is still grabbed (a window just went) can be lost: again.
    for i in 1 2 3; do
        e2e_click "$x" "$y" 3
        e2e_poll 3 _has_popup && break
    done
    _has_popup || e2e_fail "no menu on the icon's right click"
    for ((i = 0; i < $1; i++)); do
        timeout 5 xdotool key Down
    done
    timeout 5 xdotool key Return
    e2e_poll 5 _no_popup
    # The menu lets go of the pointer a moment after it closes.
    sleep 0.5
}
_no_popup() { ! _has_popup; }

entry=$XDG_CONFIG_HOME/autostart/kestrun.desktop

e2e_clear_of_midnight
e2e_start_display --tray
trayer_pid=$E2E_LAST_PID
# A folder of one's own whose name the entry's Exec line must quote.
E2E_APP_DIR="$E2E_DIR/My \$Apps (2)"
mkdir -p "$E2E_APP_DIR"
e2e_prepare_app <<INI
[Events]
Event0=$(e2e_time_in 3600) 1 0 0 Tea
INI
e2e_start_app --tray
e2e_poll 15 _has_icon || e2e_fail "no icon in the notification area (log: $(e2e_app_log))"
sleep 1.5
e2e_expect_eq "--tray: no window" "$(main_windows | wc -l)" 0

# The tip, on hovering the icon.
read -r x y < <(icon_at)
e2e_move "$x" "$y"
sleep 0.3
e2e_move $((x + 1)) "$y"
e2e_poll 5 _has_popup
e2e_expect_true "a tip on hovering the icon" _has_popup
e2e_screenshot tip
e2e_move 600 500
e2e_poll 5 _no_popup

# The menu, on the right click; Escape closes it and shows nothing.
e2e_click "$x" "$y" 3
e2e_poll 5 _has_popup
e2e_expect_true "a menu on the right click" _has_popup
e2e_screenshot menu
timeout 5 xdotool key Escape
e2e_poll 5 _no_popup
sleep 0.5
e2e_expect_eq "Escape: still no window" "$(main_windows | wc -l)" 0

# Alarm in > 5 minutes: a one-off reminder, saved at once.
e2e_click "$x" "$y" 3
e2e_poll 5 _has_popup
timeout 5 xdotool key Down Down Down Right
sleep 0.5
e2e_screenshot alarm-in
timeout 5 xdotool key Return
e2e_poll 5 _no_popup
sleep 0.5
e2e_poll 5 grep -q ' Reminder$' "$E2E_INI"
e2e_expect_true "Alarm in > 5 minutes saved a reminder" grep -q "^Event.=$(e2e_time_in 300 | cut -c1-5):.. 0 0 0 Reminder" "$E2E_INI"
e2e_expect_true "as a dated event" grep -q '^\[Repeat\]' "$E2E_INI"

# The left click brings the window.
e2e_click "$x" "$y"
e2e_poll 5 _has_main
e2e_expect_true "the icon's click shows the window" _has_main
main=$(main_windows | head -n 1)
e2e_key "$main" alt+k
e2e_poll 5 bash -c "! xwininfo -id $main | grep -q IsViewable"

# With a modal window open (About, from the menu) the menu still opens on the right click.
choose 5
about=$(e2e_wait_window '^About Kestrun$' 5 | head -n 1) || e2e_fail "About Kestrun did not open from the menu"
read -r x y < <(icon_at)
e2e_click "$x" "$y" 3
e2e_poll 5 _has_popup
e2e_expect_true "a menu on the right click with About open" _has_popup
e2e_screenshot menu-under-modal
timeout 5 xdotool key Escape
e2e_poll 5 _no_popup
e2e_key "$about" Escape
e2e_wait_no_window '^About Kestrun$' 5
e2e_expect_true "About closed" _e2e_no_window '^About Kestrun$'
e2e_expect_eq "the window stayed put away" "$(main_windows | wc -l)" 0

# Start at Login: the fourth item (after Show Kestrun, New Event… and Alarm in).
items_to_login=4
choose $items_to_login
e2e_poll 5 test -f "$entry"
e2e_expect_true "Start at Login wrote the entry" test -f "$entry"
exec_line=$(grep '^Exec=' "$entry")
e2e_log "$exec_line"
e2e_expect_eq "Exec= quotes the copy's path" "$exec_line" 'Exec="'"${E2E_EXE//\$/\\\\\$}"'" --tray'
choose $items_to_login
e2e_poll 5 test ! -e "$entry"
e2e_expect_true "chosen again, the entry is gone" test ! -e "$entry"
choose $items_to_login
e2e_poll 5 test -f "$entry"

# At login: the session's launcher starts the entry; the icon and no window again.
e2e_signal_app TERM
e2e_wait_exit 10 || e2e_fail "the program did not end on SIGTERM"
gio launch "$entry" >"$E2E_DIR/gio.log" 2>&1 || e2e_fail "gio launch failed: $(cat "$E2E_DIR/gio.log")"
_launched() {
    local p
    for p in $(pgrep -f -- --tray); do
        [ "$(readlink "/proc/$p/exe")" = "$E2E_EXE" ] && launched=$p && return 0
    done
    return 1
}
e2e_poll 10 _launched || e2e_fail "the entry started nothing: $(cat "$E2E_DIR/gio.log")"
# X may give the new program the old one's window ids: the icon is known by its process.
_icon_of_launched() {
    local w
    for w in $(e2e_tray_icons); do
        [ "$(xdotool getwindowpid "$w" 2>/dev/null)" = "$launched" ] && return 0
    done
    return 1
}
e2e_poll 15 _icon_of_launched
e2e_expect_true "started from the entry: the icon" _icon_of_launched
sleep 1.5
e2e_expect_eq "started from the entry: no window" "$(main_windows | wc -l)" 0
read -r x y < <(icon_at)
e2e_click "$x" "$y"
e2e_poll 5 _has_main
e2e_expect_true "its icon's click shows the window" _has_main
e2e_expect_eq "the entry ran the copy" "$(readlink "/proc/$launched/exe")" "$E2E_EXE"
e2e_expect_eq "the window is the launched program's" "$(xdotool getwindowpid "$(main_windows | head -n 1)")" "$launched"
kill -TERM "$launched"
e2e_poll 10 bash -c "! kill -0 $launched 2>/dev/null"

# No notification area: --tray shows the window, which stays reachable.
_e2e_stop_pid "$trayer_pid"
e2e_start_app --tray
e2e_poll 15 _has_main
e2e_expect_true "no notification area: --tray shows the window" _has_main
e2e_signal_app TERM
e2e_wait_exit 10 || e2e_fail "the program did not end on SIGTERM"

# At login the panel may come up a moment after the program: its icon goes there, and
# no window shows.
e2e_start_app --tray
sleep 1
e2e_start_tray
e2e_poll 10 _has_icon
e2e_expect_true "a late notification area gets the icon" _has_icon
sleep 3
e2e_expect_eq "a late notification area: no window" "$(main_windows | wc -l)" 0
e2e_finish
