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
e2e_finish
