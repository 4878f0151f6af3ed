# SPDX-License-Identifier: GPL-3.0-or-later
# xfwm4 with xfce4-panel on top: with no settings the window's frame sits flush in the
# corner of the full-screen client area, with xfwm4's own frame (which it first pulls back
# onto the screen itself), and without a title bar the corner is where it is with no panel.
source "$KESTRUN_DESKTOP_LIB"

e2e_start_display --no-wm
dk_start_bus
DK_PANEL_TOP=1 dk_start_xfconfd
e2e_need xfwm4
e2e_start_wm xfwm4 xfwm4 --compositor=off --sm-client-disable

# outer ID: "LEFT TOP RIGHT BOTTOM" of the window with its frame (right and bottom exclusive).
outer() {
    local x y w h fl fr ft fb
    read -r x y w h < <(e2e_geometry "$1")
    read -r fl fr ft fb < <(e2e_frame_extents "$1")
    echo $((x - ${fl:-0})) $((y - ${ft:-0})) $((x + w + ${fr:-0})) $((y + h + ${fb:-0}))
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

# corner_of SHOT: the settled outer rectangle and the frame extents of a fresh start with the
# settings on standard input, and a screenshot.
corner_of() {
    local id
    e2e_prepare_app
    QT_LOGGING_RULES="kestrun.ui.debug=true" e2e_start_app
    id=$(e2e_wait_window '^Kestrun$' 15 | head -n 1) || return 1
    e2e_poll 5 e2e_viewable "$id" || return 1
    echo "$(settled "$id") $(e2e_frame_extents "$id")"
    e2e_screenshot "$1" 2>/dev/null
    e2e_signal_app TERM >/dev/null
    e2e_wait_exit 10 || return 1
}

area() { xprop -root _NET_WORKAREA | sed -n 's/.*= *//p' | tr -d , | cut -d ' ' -f 1-4; }

# Each start is over before the next: $(...) waits for the whole of corner_of.
r=$(corner_of frameless-no-panel <<<$'[Appearance]\nTitleVisible=0') || e2e_fail "no frameless main window (log: $(e2e_app_log))"
read -r _ _ hr hb _ <<<"$r"

dk_start_panel
_panel_on_top() { [ "$(area | cut -d ' ' -f 2)" -gt 0 ]; }
e2e_poll 10 _panel_on_top || e2e_fail "the panel reserves no strip on top: $(area)"
read -r ax ay aw ah < <(area)
e2e_log "free area $ax $ay $aw $ah"

r=$(corner_of framed </dev/null) || e2e_fail "no main window (log: $(e2e_app_log))"
read -r left top right bottom fl fr ft fb <<<"$r"
e2e_log "frame $fl $fr $ft $fb, window $left $top $right $bottom"
e2e_expect_true "xfwm4's frame has borders at the sides (${fl:-none})" test "${fl:-0}" -gt 1
e2e_expect_eq "right edge at the free area's right" "$right" $((ax + aw))
e2e_expect_eq "bottom edge a title bar above the free area's bottom" "$bottom" $((ay + ah - (ft - fb)))
e2e_app_log | grep -q 'moved meanwhile' && e2e_log "program log: $(e2e_app_log | tr '\n' ';')"
e2e_expect_eq "the corner's keeper took xfwm4's pull for its own" "$(e2e_app_log | grep -c 'moved meanwhile')" 0

r=$(corner_of frameless <<<$'[Appearance]\nTitleVisible=0') || e2e_fail "no frameless main window with the panel"
read -r left top right bottom _ <<<"$r"
e2e_expect_eq "frameless corner as with no panel" "$right $bottom" "$hr $hb"
e2e_expect_true "frameless window below the panel" test "$top" -ge "$ay"
e2e_finish
