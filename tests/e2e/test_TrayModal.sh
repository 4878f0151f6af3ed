# SPDX-License-Identifier: GPL-3.0-or-later
# A left press on the notification icon brings the main window back while a modal window
# is open: with the window put away by OK and an alarm box up, and with Sound Options up
# and the window minimized through the window manager. The modal window stays on top.
source "$KESTRUN_E2E_LIB"

# Whether window A is stacked above window B.
above() {
    local order
    order=$(e2e_stacking)
    [ "$(echo "$order" | grep -nFx "$1" | cut -d: -f1)" -gt "$(echo "$order" | grep -nFx "$2" | cut -d: -f1)" ]
}

press_icon() {
    local icon ix iy iw ih
    icon=$(e2e_tray_icons | head -n 1)
    [ -n "$icon" ] || e2e_fail "no icon in the notification area"
    read -r ix iy iw ih < <(e2e_geometry "$icon")
    e2e_click $((ix + iw / 2)) $((iy + ih / 2))
}

e2e_clear_of_midnight
e2e_start_display --tray
# Due once the program is up and put away (the display may take a few tries).
due=$(e2e_time_in 6)
e2e_prepare_app <<INI
[Sound]
Duration=1
[Events]
Event0=$due 1 0 0 Stretch your legs
INI
e2e_start_app
main=$(e2e_wait_window '^Kestrun$' 15 | head -n 1) || e2e_fail "no main window (log: $(e2e_app_log))"
e2e_poll 5 e2e_viewable "$main" || e2e_fail "main window not shown"

# OK puts the window away; the event falls due with only the icon left.
e2e_key "$main" alt+k
e2e_poll 5 bash -c "! xwininfo -id $main | grep -q IsViewable" || e2e_fail "OK did not put the window away"
box=$(e2e_wait_window '^Timer message!$' 15 | head -n 1) || e2e_fail "no alarm box (log: $(e2e_app_log))"
sleep 0.5
press_icon
e2e_poll 5 e2e_viewable "$main"
e2e_expect_true "main window back with the alarm box open" e2e_viewable "$main"
e2e_expect_true "the alarm box still open" e2e_viewable "$box"
e2e_expect_true "the alarm box above the main window" above "$box" "$main"
e2e_screenshot alarm-box-and-main
# A fresh box ignores the keyboard for a moment; Enter is sent again until it closes.
for attempt in 1 2 3; do
    e2e_key "$box" Return
    e2e_wait_no_window '^Timer message!$' 2 && break
done
_e2e_no_window '^Timer message!$' || e2e_fail "the alarm box did not close"

# Sound Options open, the main window minimized by the window manager.
e2e_viewable "$main" || { press_icon; e2e_poll 5 e2e_viewable "$main"; }
e2e_key "$main" alt+o
sleep 0.4
timeout 5 xdotool key --clearmodifiers Return
sound=$(e2e_wait_window '^Sound Options$' | head -n 1) || e2e_fail "Sound Options did not open"
xdotool windowminimize "$main"
e2e_poll 5 bash -c "! xwininfo -id $main | grep -q IsViewable" || e2e_fail "the window manager did not minimize"
press_icon
e2e_poll 5 e2e_viewable "$main"
e2e_expect_true "main window back with Sound Options open" e2e_viewable "$main"
e2e_poll 5 e2e_viewable "$sound"
e2e_expect_true "Sound Options shown" e2e_viewable "$sound"
e2e_expect_true "Sound Options above the main window" above "$sound" "$main"
e2e_screenshot sound-options-and-main
# Still modal: Esc there closes it, and the program goes on.
e2e_key "$sound" Escape
e2e_wait_no_window '^Sound Options$' 5
e2e_expect_true "Sound Options closed" _e2e_no_window '^Sound Options$'
e2e_expect_true "program still running" e2e_app_running
e2e_finish
