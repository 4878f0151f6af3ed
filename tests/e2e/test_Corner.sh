# SPDX-License-Identifier: GPL-3.0-or-later
# With no settings file the main window's frame sits exactly in the bottom right corner
# of the full-screen client area (the free area less a title bar's height), with the
# window manager's real frame, not the style's guess of it. A stored position is kept
# as it is.
source "$KESTRUN_E2E_LIB"

e2e_start_display --tray

# outer ID: "LEFT TOP RIGHT BOTTOM" of the window with its frame (right and bottom exclusive).
outer() {
    local x y w h fl fr ft fb
    read -r x y w h < <(e2e_geometry "$1")
    read -r fl fr ft fb < <(e2e_frame_extents "$1")
    echo $((x - fl)) $((y - ft)) $((x + w + fr)) $((y + h + fb))
}

# settled ID: the outer rectangle once it has stopped changing.
settled() {
    local last= now i
    for i in $(seq 40); do
        now=$(outer "$1")
        [ -n "$now" ] && [ "$now" = "$last" ] && break
        last=$now
        sleep 0.1
    done
    echo "$now"
}

read -r ax ay aw ah < <(xprop -root _NET_WORKAREA | sed -n 's/.*= *//p' | tr -d , | cut -d' ' -f1-4)

e2e_prepare_app </dev/null
e2e_start_app
id=$(e2e_wait_window '^Kestrun$' 15 | head -n 1) || e2e_fail "no main window (log: $(e2e_app_log))"
e2e_poll 5 e2e_viewable "$id" || e2e_fail "main window not shown"
read -r left top right bottom < <(settled "$id")
read -r fl fr ft fb < <(e2e_frame_extents "$id")
caption=$((ft - fb))
e2e_log "free area $ax $ay $aw $ah, frame $fl $fr $ft $fb, window $left $top $right $bottom"
e2e_expect_eq "right edge at the free area's right" "$right" $((ax + aw))
e2e_expect_eq "bottom edge a title bar above the free area's bottom" "$bottom" $((ay + ah - caption))
e2e_screenshot corner
e2e_signal_app TERM
e2e_wait_exit 10 || e2e_fail "SIGTERM did not end the program"
e2e_expect_eq "saved left" "$(sed -n 's/^MainX=//p' "$E2E_INI")" "$left"
e2e_expect_eq "saved top" "$(sed -n 's/^MainY=//p' "$E2E_INI")" "$top"

# The saved corner comes back as it is.
e2e_start_app
id=$(e2e_wait_window '^Kestrun$' 15 | head -n 1) || e2e_fail "no main window the second time"
e2e_poll 5 e2e_viewable "$id"
e2e_expect_eq "saved corner kept" "$(settled "$id")" "$left $top $right $bottom"
e2e_signal_app TERM
e2e_wait_exit 10

# A stored place elsewhere is not pulled to the corner.
printf '[Coords]\nMainX=300\nMainY=200\n' >"$E2E_INI"
e2e_start_app
id=$(e2e_wait_window '^Kestrun$' 15 | head -n 1) || e2e_fail "no main window the third time"
e2e_poll 5 e2e_viewable "$id"
read -r left top right bottom < <(settled "$id")
e2e_expect_eq "stored place kept" "$left $top" "300 200"
e2e_signal_app TERM
e2e_wait_exit 10

# corner_of SHOT: the settled outer "RIGHT BOTTOM" of a fresh start with the settings
# given on standard input, and a screenshot of it.
corner_of() {
    local id
    e2e_prepare_app
    e2e_start_app
    id=$(e2e_wait_window '^Kestrun$' 15 | head -n 1) || return 1
    e2e_poll 5 e2e_viewable "$id" || return 1
    settled "$id" | cut -d ' ' -f 3-4
    e2e_screenshot "$1" 2>/dev/null
    e2e_signal_app TERM >/dev/null
    e2e_wait_exit 10 || return 1
}

# Without a title bar the window has no frame to learn, so the corner is all the
# defaults' work.
hidden=$(corner_of frameless <<<$'[Appearance]\nTitleVisible=0') || e2e_fail "no frameless main window"

# A dock on the left and a bar on top (one window reserving both strips) move the free
# area's origin; the bottom right corner stays where it was, framed or not.
e2e_spawn strut xmessage -name kestrun-e2e-strut -title kestrun-e2e-strut strut
strut=$(e2e_wait_window '^kestrun-e2e-strut$' | head -n 1) || e2e_fail "no strut window"
xprop -id "$strut" -f _NET_WM_STRUT_PARTIAL 32c -set _NET_WM_STRUT_PARTIAL "64,0,30,0,0,1023,0,0,0,1279,0,0"
xprop -id "$strut" -f _NET_WM_STRUT 32c -set _NET_WM_STRUT "64,0,30,0"
_moved_area() { xprop -root _NET_WORKAREA | grep -q '= 64, 30,'; }
e2e_poll 5 _moved_area || e2e_fail "the strut moved no free area: $(xprop -root _NET_WORKAREA)"
e2e_log "free area with the strut: $(xprop -root _NET_WORKAREA)"
e2e_expect_eq "framed corner with a dock and a bar" "$(corner_of strut-framed </dev/null)" "$((ax + aw)) $((ay + ah - caption))"
e2e_expect_eq "frameless corner with a dock and a bar" "$(corner_of strut-frameless <<<$'[Appearance]\nTitleVisible=0')" "$hidden"
e2e_finish
