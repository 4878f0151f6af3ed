# SPDX-License-Identifier: GPL-3.0-or-later
# X11 with a session bus and xfce4-panel: the icon is a StatusNotifierItem of the
# panel's notification area, Activate (the panel's left click) brings the window back,
# its menu and tip reach the panel over D-Bus (window items disabled under a modal
# window), a restarted panel gets the icon again, and with no panel OK minimizes instead.
source "$KESTRUN_DESKTOP_LIB"

e2e_start_display
dk_start_bus
dk_start_xfconfd
dk_start_panel
e2e_prepare_app </dev/null
e2e_start_app
id=$(e2e_wait_window '^Kestrun$' 15 | head -n 1) || e2e_fail "no main window (log: $(e2e_app_log))"
e2e_poll 5 e2e_viewable "$id" || e2e_fail "main window not shown"

e2e_poll 10 dk_sni_of "$E2E_APP_PID" >/dev/null
item=$(dk_sni_of "$E2E_APP_PID") || e2e_fail "no StatusNotifierItem of the program: $(dk_sni_items | tr '\n' ' ')"
e2e_log "item $item"
service=${item%%/*} path=/${item#*/}
e2e_expect_eq "tooltip title" \
    "$(dk_bus_call "$service" "$path" org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierItem \
        string:ToolTip | grep -c 'string "Kestrun$')" 1
e2e_screenshot panel

# OK puts the window away; the panel's left click (Activate) brings it back in front.
sleep 0.5
e2e_key "$id" alt+k
e2e_poll 5 bash -c "! xwininfo -id $id | grep -q IsViewable"
e2e_expect_true "OK put the window away" bash -c "! xwininfo -id $id | grep -q IsViewable"
dk_bus_call "$service" "$path" org.kde.StatusNotifierItem.Activate int32:1270 int32:1010 >/dev/null
e2e_poll 5 e2e_viewable "$id"
e2e_expect_true "Activate restored the window" e2e_viewable "$id"
_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$id" ]; }
e2e_poll 5 _active
e2e_expect_true "restored window is active" _active

# The menu as the panel reads it: its items, and choosing them.
menu() { /usr/bin/python3 "$DK_DIR/dbusmenu.py" "$service" "$path" "$@"; }
e2e_log "menu: $(menu layout | tr '\t\n' ' ;')"
e2e_expect_eq "the menu over D-Bus" "$(menu layout | cut -f1-3 | grep -v hidden | tr '\t\n' ',;')" \
    "Show Kestrun,enabled,visible;New Event…,enabled,visible;Alarm in,enabled,visible;-;Start at Login,enabled,visible;-;About Kestrun,enabled,visible;Exit,enabled,visible;"
e2e_expect_eq "Start at Login unticked" "$(menu layout | grep '^Start at Login' | cut -f4)" 0
menu click "Start at Login" || e2e_fail "Start at Login could not be chosen"
e2e_poll 5 test -f "$XDG_CONFIG_HOME/autostart/kestrun.desktop"
e2e_expect_true "Start at Login wrote the entry" test -f "$XDG_CONFIG_HOME/autostart/kestrun.desktop"
e2e_expect_eq "Start at Login ticked" "$(menu layout | grep '^Start at Login' | cut -f4)" 1
# About from the menu; while it is open, the items that open a window are disabled.
menu click "About Kestrun" || e2e_fail "About Kestrun could not be chosen"
about=$(e2e_wait_window '^About Kestrun$' 5 | head -n 1) || e2e_fail "About Kestrun did not open from the menu"
e2e_expect_eq "window items disabled under About" \
    "$(menu layout | grep -E '^(New Event|About Kestrun|Show Kestrun|Exit)' | cut -f1,2 | tr '\t\n' ',;')" \
    "Show Kestrun,enabled;New Event…,disabled;About Kestrun,disabled;Exit,enabled;"
e2e_screenshot about-from-panel-menu
e2e_key "$about" Escape
e2e_wait_no_window '^About Kestrun$' 5
e2e_expect_eq "enabled again" "$(menu layout | grep '^New Event' | cut -f2)" enabled
# Show Kestrun brings the put-away window back, as the left click does.
e2e_key "$id" alt+k
e2e_poll 5 bash -c "! xwininfo -id $id | grep -q IsViewable"
menu click "Show Kestrun" || e2e_fail "Show Kestrun could not be chosen"
e2e_poll 5 e2e_viewable "$id"
e2e_expect_true "Show Kestrun restored the window" e2e_viewable "$id"
# The panel's own rendering of the menu, on a right click on its icon: the icon is found by
# its colour, the rightmost orange in the panel's strip (the task list shows it too).
icon_in_panel() {
    e2e_screenshot panel-for-icon >/dev/null
    convert "$E2E_SHOTS/panel-for-icon.png" -crop 1280x28+0+996 +repage txt:- 2>/dev/null |
        awk -F'[ ,:()]+' 'NR > 1 && $3 > 200 && $4 > 90 && $4 < 180 && $5 < 90 { print $1, $2 }' | sort -n |
        awk '{ x[NR] = $1; y[NR] = $2 } END { if (!NR) exit 1; m = x[NR]
              for (i = 1; i <= NR; i++) if (x[i] > m - 30) { sx += x[i]; sy += y[i]; n++ }
              print int(sx / n), int(sy / n) + 996 }'
}
if read -r px py < <(icon_in_panel); then
    e2e_click "$px" "$py" 3
    sleep 1
    e2e_screenshot panel-menu
    timeout 5 xdotool key Escape
    sleep 0.5
else
    e2e_log "no icon found in the panel's picture: no screenshot of its menu"
fi

# The tip's second line over D-Bus.
e2e_expect_true "tip names no alarm" bash -c "$(declare -f dk_bus_call); DK_BUS_AS=(); dk_bus_call $service $path \
    org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierItem string:ToolTip | grep -q 'No alarm set'"

# A panel that restarts (a crash, a settings change) gets the icon again.
dk_stop_panel || e2e_fail "the panel's watcher stayed on the bus"
dk_start_panel
e2e_poll 10 dk_sni_of "$E2E_APP_PID" >/dev/null
item=$(dk_sni_of "$E2E_APP_PID")
e2e_expect_true "registered again with the new panel" test -n "$item"
e2e_key "$id" alt+k
e2e_poll 5 bash -c "! xwininfo -id $id | grep -q IsViewable"
dk_bus_call "${item%%/*}" "/${item#*/}" org.kde.StatusNotifierItem.Activate int32:0 int32:0 >/dev/null
e2e_poll 5 e2e_viewable "$id"
e2e_expect_true "the new panel's click restores the window" e2e_viewable "$id"

# With the bus but no panel at start, OK minimizes so the window stays reachable.
e2e_signal_app TERM
e2e_wait_exit 10 || e2e_fail "the program did not end on SIGTERM"
dk_stop_panel || e2e_fail "the panel's watcher stayed on the bus"
e2e_start_app
id=$(e2e_wait_window '^Kestrun$' 15 | head -n 1) || e2e_fail "no main window without a panel"
e2e_poll 5 e2e_viewable "$id"
sleep 0.5
e2e_key "$id" alt+k
_hidden() { xprop -id "$id" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN; }
e2e_poll 5 _hidden
e2e_expect_true "no panel: OK minimized (hidden state)" _hidden
e2e_expect_true "no panel: still a managed window" \
    bash -c "xprop -root _NET_CLIENT_LIST | grep -qi '$(printf '0x%x' "$id")'"
e2e_finish
