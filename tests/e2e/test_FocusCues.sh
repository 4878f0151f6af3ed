# SPDX-License-Identifier: GPL-3.0-or-later
# The focus cues survive the double click that hides and shows the bars: the list's dotted
# rectangle around the focused row, and the frame of a button reached with Tab.
source "$KESTRUN_E2E_LIB"
e2e_need import

# count COLOUR_TEST X Y W H: pixels of the screen rectangle for which the test holds
# ("black": the dotted rectangle's ink; "blue": a focus frame in the highlight's hue).
count() {
    local kind=$1 x=$2 y=$3 w=$4 h=$5
    import -window root -crop "${w}x${h}+${x}+${y}" +repage -depth 8 txt:- 2>/dev/null | awk -v kind="$kind" -F'[(), ]+' '
        /^#/ { next }
        { r = $3; g = $4; b = $5
          if (kind == "black" && r + g + b == 0) n++
          if (kind == "blue" && b > 120 && b > r + 60) n++ }
        END { print n + 0 }'
}

# The body's top left corner on the screen, with the bars shown or hidden.
body() {
    local x y w h
    read -r x y w h < <(e2e_geometry "$main")
    if [ "$h" -gt 140 ]; then echo "$x $((y + h - 132))"; else echo "$((x + 1)) $((y + 1))"; fi
}

# Dotted pixels inside the first row of the list (8, 16 in the body, rows 15 high).
row_ink() {
    local bx by
    read -r bx by < <(body)
    count black $((bx + 8 + 2)) $((by + 16 + 1)) 73 13
}

double_click() {
    local bx by
    read -r bx by < <(body)
    timeout 5 xdotool mousemove $((bx + 50)) $((by + 5)) click --repeat 2 --delay 80 1
    sleep 2
}

e2e_start_display
e2e_prepare_app <<'INI'
[Coords]
MainX=400
MainY=300
[Events]
Event0=07:00:00 1 0 0 one
Event1=08:00:00 1 0 0 two
INI
e2e_start_app
main=$(e2e_wait_window '^Kestrun$' 15 | head -n 1) || e2e_fail "no main window (log: $(e2e_app_log))"
e2e_poll 5 e2e_viewable "$main" || e2e_fail "main window not shown"
sleep 1

read -r bx by < <(body)
e2e_click $((bx + 8 + 30)) $((by + 16 + 7))
sleep 0.5
e2e_expect_true "the rectangle around the clicked row ($(row_ink) px)" test "$(row_ink)" -gt 20

double_click
e2e_screenshot compact
e2e_expect_true "the rectangle after the bars went ($(row_ink) px)" test "$(row_ink)" -gt 20
# Shift+Tab: from the list to Cancel, whose frame shows the focus.
timeout 5 xdotool key --clearmodifiers shift+Tab
sleep 0.5
read -r bx by < <(body)
e2e_expect_true "Cancel's focus frame ($(count blue $((bx + 200)) $((by + 56)) 97 25) px)" \
    test "$(count blue $((bx + 200)) $((by + 56)) 97 25)" -gt 40
e2e_expect_true "no rectangle once the list lost the focus" test "$(row_ink)" -lt 5
timeout 5 xdotool key --clearmodifiers Tab
sleep 0.5

double_click
e2e_screenshot full
e2e_expect_true "the rectangle after the bars came back ($(row_ink) px)" test "$(row_ink)" -gt 20
e2e_finish
