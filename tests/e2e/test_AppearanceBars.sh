# SPDX-License-Identifier: GPL-3.0-or-later
# Hiding the title bar and the menu bar through the Appearance dialog changes only the
# main window's height: its outer top left corner stays where it is. (Without the menu
# the dialog is out of reach; the double click brings the bars back, see test_Chrome.)
source "$KESTRUN_E2E_LIB"

# "X Y HEIGHT" of the window with the window manager's frame.
outer() {
    local x y w h fl fr ft fb
    read -r x y w h < <(e2e_geometry "$1") || return 1
    read -r fl fr ft fb < <(e2e_frame_extents "$1")
    echo "$((x - ${fl:-0})) $((y - ${ft:-0})) $((h + ${ft:-0} + ${fb:-0}))"
}

# Opens Appearance, sets "Hide Menu and titlebar" (Space toggles it) and accepts with Enter.
toggle_hide_box() {
    local dialog
    e2e_activate "$main" || e2e_log "could not activate the main window; typing anyway"
    for key in alt+o a; do
        timeout "$E2E_TIMEOUT" xdotool key --clearmodifiers "$key"
        sleep 0.4
    done
    dialog=$(e2e_wait_window '^Kestrun Appearance$' | head -n 1) || e2e_fail "Appearance did not open"
    # The combo has the focus; Tab, Tab reaches the check box.
    e2e_key "$dialog" Tab Tab space Return
    e2e_wait_no_window '^Kestrun Appearance$' 5 || e2e_fail "Appearance did not close"
    sleep 2
}

e2e_start_display
e2e_prepare_app <<'INI'
[Coords]
MainX=400
MainY=300
INI
e2e_start_app
main=$(e2e_wait_window '^Kestrun$' 15 | head -n 1) || e2e_fail "no main window (log: $(e2e_app_log))"
e2e_poll 5 e2e_viewable "$main" || e2e_fail "main window not shown"
sleep 1
read -r x0 y0 h0 < <(outer "$main")
read -r _ _ w0 c0 < <(e2e_geometry "$main")
menu=$((c0 - 132))

toggle_hide_box
read -r x1 y1 h1 < <(outer "$main")
read -r _ _ w1 c1 < <(e2e_geometry "$main")
e2e_screenshot hidden
e2e_expect_eq "outer corner kept when the bars go" "$x1,$y1" "$x0,$y0"
e2e_expect_eq "body with its one-pixel frame" "${w1}x${c1}" "310x134"
e2e_expect_true "shorter by the title and the menu ($h0 -> $h1)" test "$h1" -lt $((h0 - menu))

e2e_finish
