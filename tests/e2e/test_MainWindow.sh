# SPDX-License-Identifier: GPL-3.0-or-later
# The main window at start, put into the notification area by OK and brought back by
# a left click on the icon.
source "$KESTRUN_E2E_LIB"

e2e_start_display --tray
e2e_prepare_app </dev/null
e2e_start_app
id=$(e2e_wait_window '^Kestrun$' 15 | head -n 1) || e2e_fail "no main window (log: $(e2e_app_log))"
e2e_poll 5 e2e_viewable "$id" || e2e_fail "main window not shown"
sleep 0.5
e2e_screenshot start

# With no settings file the window sits at the bottom right of the screen's free area
# (its bottom a title bar's height above that area's bottom).
read -r x y w h < <(e2e_geometry "$id")
read -r fl fr ft fb < <(e2e_frame_extents "$id")
e2e_expect_eq "client area width" "$w" 308
right=$((x + w + fr))
bottom=$((y + h + fb))
e2e_expect_true "right edge at the screen's right ($right)" test "$right" -ge 1276 -a "$right" -le 1280
e2e_expect_true "bottom edge near the free area's bottom ($bottom)" test "$bottom" -ge 940 -a "$bottom" -le 1000

# OK (its accelerator: Enter would press the focused New Event button) puts the
# window away; only the icon is left.
e2e_key "$id" alt+k
e2e_poll 5 bash -c "! xwininfo -id $id | grep -q IsViewable" || e2e_fail "OK did not put the window away"
e2e_expect_true "window hidden after OK" true
icon=$(e2e_tray_icons | head -n 1)
[ -n "$icon" ] || e2e_fail "no icon in the notification area"
e2e_expect_true "an icon in the notification area" test -n "$icon"

# A left click on the icon brings it back.
read -r ix iy iw ih < <(e2e_geometry "$icon")
e2e_click $((ix + iw / 2)) $((iy + ih / 2))
e2e_poll 5 e2e_viewable "$id"
e2e_expect_true "window back after a click on the icon" e2e_viewable "$id"
e2e_screenshot back

# Esc (Cancel) puts it away too.
e2e_key "$id" Escape
e2e_poll 5 bash -c "! xwininfo -id $id | grep -q IsViewable"
e2e_expect_true "window hidden after Cancel" bash -c "! xwininfo -id $id | grep -q IsViewable"
e2e_expect_true "program still running" e2e_app_running
e2e_finish
