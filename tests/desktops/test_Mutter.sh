# SPDX-License-Identifier: GPL-3.0-or-later
# mutter headless (GNOME's compositor) with Xwayland: with no settings the window sits
# flush in the corner of the full-screen client area with mutter's own frame, the stored
# position is honoured, a drag on the body moves the window by the pointer's offset, and an
# event's box is shown above everything.
source "$KESTRUN_DESKTOP_LIB"

dk_start_bus
dk_start_mutter

# No settings file: outer right edge on the free area's right, outer bottom one real title
# bar above the free area's bottom (the full-screen client area).
e2e_prepare_app </dev/null
QT_LOGGING_RULES="kestrun.ui.debug=true" e2e_start_app
id=$(e2e_wait_window '^Kestrun$' 15 | head -n 1) || e2e_fail "no main window (log: $(e2e_app_log))"
e2e_poll 5 e2e_viewable "$id" || e2e_fail "main window not shown"
e2e_poll 5 test -n "$(e2e_frame_extents "$id")"
read -r left right top bottom < <(e2e_frame_extents "$id")
read -r _ _ area_w area_h < <(xprop -root _NET_WORKAREA | sed -n 's/.*= *//p' | tr -d , | cut -d ' ' -f 1-4)
_outer() {
    local x y w h
    read -r x y w h < <(e2e_geometry "$id")
    echo "$((x + w + right)),$((y + h + bottom))"
}
_flush() { [ "$(_outer)" = "$area_w,$((area_h - (top - bottom)))" ]; }
e2e_poll 5 _flush
e2e_expect_eq "flush in the corner (frame $left $right $top $bottom)" "$(_outer)" "$area_w,$((area_h - (top - bottom)))"
_flush || e2e_log "program log: $(e2e_app_log | tr '\n' ';')"
e2e_signal_app TERM
e2e_wait_exit 10 || e2e_fail "the program did not end on SIGTERM"
# The next start looks for its window by name: this one must be gone first.
e2e_wait_no_window '^Kestrun$' 5 || e2e_fail "the main window outlived the program: $(xdotool search --onlyvisible --name '^Kestrun$')"

# The stored position is the frame's; the body is dragged from (10, 10) to (60, 30).
e2e_prepare_app <<'INI'
[Coords]
MainX=400
MainY=300
INI
e2e_start_app
id=$(e2e_wait_window '^Kestrun$' 15 | head -n 1) || e2e_fail "no main window (log: $(e2e_app_log))"
e2e_poll 5 e2e_viewable "$id" || e2e_fail "main window not shown"
e2e_poll 5 test -n "$(e2e_frame_extents "$id")"
read -r left _ top _ < <(e2e_frame_extents "$id")
e2e_log "frame extents $(e2e_frame_extents "$id")"
sleep 0.5
read -r x0 y0 w0 h0 < <(e2e_geometry "$id")
e2e_expect_eq "frame at the stored position" "$((x0 - left)),$((y0 - top))" "400,300"
e2e_expect_eq "client width" "$w0" 308
menu=$((h0 - 132))
bx=$((x0 + 10)) by=$((y0 + menu + 10))
# The button stays down a while at the end, for a look at the outline.
dk_spawn pointer timeout 20 /usr/bin/python3 "$DK_DIR/mutter_pointer.py" move "$bx" "$by" down \
    move $((bx + 20)) $((by + 10)) sleep 0.2 move $((bx + 50)) $((by + 20)) sleep 2 up
pointer=$E2E_LAST_PID
# The outline: a ring the size of the whole window at the dragged place; with mutter's
# compositor a translucent (32-bit) window whose inside is clear.
_outline() { xwininfo -root -children | awk -v s="$((w0 + left + right))x$((h0 + top + bottom))+$((x0 - left + 50))+$((y0 - top + 20))" 'index($0, s) { print $1 }' | head -n 1 | grep .; }
e2e_poll 3 _outline >/dev/null
ring=$(_outline)
e2e_expect_true "an outline at the dragged place" test -n "$ring"
if [ -n "$ring" ]; then
    e2e_expect_eq "outline is translucent (depth)" "$(xwininfo -id "$ring" | awk '/Depth:/ { print $2 }')" 32
    mkdir -p "$E2E_SHOTS"
    if timeout 5 import -window "$ring" "$E2E_SHOTS/outline.png" 2>/dev/null; then
        e2e_expect_true "outline drawn at its edge" test "$(convert "$E2E_SHOTS/outline.png" -format '%[fx:maxima]' info:)" != 0
        e2e_expect_eq "outline clear inside" \
            "$(convert "$E2E_SHOTS/outline.png" -shave 3x3 -format '%[fx:maxima]' info:)" 0
    else
        e2e_log "no picture of the outline (import failed)"
    fi
fi
e2e_poll 10 _e2e_gone "$pointer"
wait "$pointer" || e2e_fail "mutter took no pointer input: $(cat "$E2E_DIR/pointer.log")"
_moved() { [ "$(e2e_geometry "$id" | cut -d ' ' -f 1)" != "$x0" ]; }
e2e_poll 3 _moved
read -r x1 y1 _ _ < <(e2e_geometry "$id")
e2e_expect_eq "moved by the pointer's offset" "$((x1 - x0)),$((y1 - y0))" "50,20"
e2e_signal_app TERM
e2e_wait_exit 10 || e2e_fail "the program did not end on SIGTERM"
# The next start looks for its window by name: this one must be gone first.
e2e_wait_no_window '^Kestrun$' 5 || e2e_fail "the main window outlived the program: $(xdotool search --onlyvisible --name '^Kestrun$')"
e2e_expect_true "the new position saved" grep -qx "MainX=450" "$E2E_INI"

# The box of an event that falls due is kept above every other window.
e2e_clear_of_midnight
t=$(e2e_time_in 3)
e2e_prepare_app <<INI
[Sound]
Duration=1
[Events]
Event0=$t 1 0 0 On mutter
INI
e2e_start_app
e2e_wait_window '^Kestrun$' 15 >/dev/null || e2e_fail "no main window (log: $(e2e_app_log))"
box=$(e2e_wait_window '^Timer message!$' 15 | head -n 1) || e2e_fail "no box (log: $(e2e_app_log))"
e2e_poll 5 e2e_viewable "$box"
e2e_expect_true "box shown" e2e_viewable "$box"
_above() { e2e_wm_state "$box" | grep -qw _NET_WM_STATE_ABOVE; }
e2e_poll 5 _above
e2e_expect_true "box has ABOVE ($(e2e_wm_state "$box"))" _above
e2e_expect_eq "box on top of the stack" "$(e2e_stacking | tail -n 1)" "$box"
mkdir -p "$E2E_SHOTS"
timeout 10 import -window "$box" "$E2E_SHOTS/box.png" 2>/dev/null && e2e_log "screenshot $E2E_SHOTS/box.png"
e2e_finish
