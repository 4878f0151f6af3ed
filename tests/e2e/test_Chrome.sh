# SPDX-License-Identifier: GPL-3.0-or-later
# The window drag moves the window on release; a double click on the body hides and
# shows the title bar and the menu bar with the client area kept in its place; the
# settings keep where the window was left.
source "$KESTRUN_E2E_LIB"

e2e_start_display
e2e_prepare_app <<'INI'
[Coords]
MainX=400
MainY=300
INI
e2e_start_app
id=$(e2e_wait_window '^Kestrun$' 15 | head -n 1) || e2e_fail "no main window (log: $(e2e_app_log))"
e2e_poll 5 e2e_viewable "$id" || e2e_fail "main window not shown"
sleep 1

# The client area holds the menu bar on top of the 308 x 132 body.
read -r x0 y0 w0 h0 < <(e2e_geometry "$id")
e2e_expect_eq "client width" "$w0" 308
menu=$((h0 - 132))
e2e_expect_true "a menu bar above the body ($menu px)" test "$menu" -gt 10 -a "$menu" -lt 40

# Drag: press on the body at (10, 10), move to (60, 30), release.
bx=$((x0 + 10)); by=$((y0 + menu + 10))
e2e_press "$bx" "$by"
e2e_move $((bx + 20)) $((by + 10))
sleep 0.2
e2e_move $((bx + 50)) $((by + 20))
sleep 0.2
read -r xm ym _ _ < <(e2e_geometry "$id")
e2e_expect_eq "window stays during the drag" "$xm,$ym" "$x0,$y0"
e2e_release
e2e_poll 3 bash -c "xwininfo -id $id | grep -q 'Absolute upper-left X: *$((x0 + 50))\$'"
read -r x1 y1 w1 h1 < <(e2e_geometry "$id")
e2e_expect_eq "moved by the drag" "$((x1 - x0)),$((y1 - y0))" "50,20"

# A click without movement moves nothing.
e2e_click $((x1 + 10)) $((y1 + menu + 10))
sleep 0.5
read -r x2 y2 _ _ < <(e2e_geometry "$id")
e2e_expect_eq "a click does not move" "$x2,$y2" "$x1,$y1"

# Double click on the body: both bars go, the body keeps its place on the screen.
body_y=$((y1 + menu))
timeout 5 xdotool mousemove $((x1 + 10)) $((body_y + 10)) click --repeat 2 --delay 80 1
sleep 2
read -r x3 y3 w3 h3 < <(e2e_geometry "$id")
e2e_screenshot compact
e2e_expect_eq "body size without the bars" "$((w3 - 2))x$((h3 - 2))" "308x132"
e2e_expect_eq "body kept its place" "$((x3 + 1)),$((y3 + 1))" "$x1,$body_y"
read -r _ _ ftop _ < <(e2e_frame_extents "$id")
e2e_expect_true "no title bar (frame top ${ftop:-0})" test "${ftop:-0}" -lt 5

# And back.
timeout 5 xdotool mousemove $((x3 + 10)) $((y3 + 10)) click --repeat 2 --delay 80 1
sleep 2
read -r x4 y4 w4 h4 < <(e2e_geometry "$id")
e2e_expect_eq "both bars back" "${w4}x${h4}" "${w1}x${h1}"
e2e_expect_eq "body back in its place" "$x4,$((y4 + menu))" "$x1,$body_y"

# Closing saves where the window is now.
# The window manager's close; a key that reached no window (activation lost after the
# re-framing) is sent again.
for attempt in 1 2 3; do
    e2e_key "$id" alt+F4
    e2e_wait_exit 5 && break
done
e2e_app_running && e2e_fail "closing did not end the program"
# Where the window was started (400, 300) plus the drag.
e2e_log "saved: $(grep -E "^Main[XY]=" "$E2E_INI" | tr "\n" " ")"
e2e_expect_true "left saved" grep -qx "MainX=450" "$E2E_INI"
e2e_expect_true "top saved" grep -qx "MainY=320" "$E2E_INI"
e2e_finish
