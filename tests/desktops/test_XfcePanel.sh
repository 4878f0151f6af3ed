# X11 with a session bus and xfce4-panel: the icon is a StatusNotifierItem of the
# panel's notification area, Activate (the panel's left click) brings the window back,
# a restarted panel gets the icon again, and with no panel OK minimizes instead.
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
