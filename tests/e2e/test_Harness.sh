#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The end-to-end harness itself, driven with a plain X client (xmessage) instead of
# the program: display, window manager and tray start; windows are found, measured,
# typed into and clicked; signals and exits are seen; waits end in time; a missing
# tool fails the test.
source "${KESTRUN_E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}"
e2e_need xmessage

e2e_start_display --tray
e2e_expect_true "the display answers" xprop -root _NET_SUPPORTING_WM_CHECK
e2e_expect_true "the notification area is up" _e2e_tray_ready

# A program copy runs from the test's own directory with the settings it was given.
e2e_prepare_app "$(command -v xmessage)" <<'INI'
[Sound]
Duration=1
INI
e2e_expect_eq "settings file beside the copy" "$(cat "$E2E_APP_DIR/Kestrun.ini")" $'[Sound]\nDuration=1'
e2e_expect_eq "the copy is the program" "$(cmp -s "$E2E_EXE" "$(command -v xmessage)" && echo same)" same

# Found by its name, placed where asked, inside a frame of the window manager.
e2e_start_app -title "Harness probe" -geometry +200+150 -buttons okay:0,later:3 -default okay "Probe text"
ids=$(e2e_wait_window '^Harness probe$') || e2e_fail "the probe window did not appear: $(e2e_app_log)"
e2e_expect_eq "one probe window" "$(echo "$ids" | wc -l)" 1
id=$(echo "$ids" | head -n 1)
read -r x y w h <<<"$(e2e_geometry "$id")"
read -r fl fr ft fb <<<"$(e2e_frame_extents "$id")"
e2e_expect_true "client area has a size ($w x $h)" test "$w" -gt 20 -a "$h" -gt 10
e2e_expect_true "framed by the window manager ($fl $fr $ft $fb)" test "${ft:-0}" -gt "${fb:-0}"
e2e_expect_eq "outer position as asked" "$((x - fl)),$((y - ft))" "200,150"
e2e_expect_true "viewable" e2e_viewable "$id"
e2e_screenshot probe

# Keys reach the focused window: Return presses the default button (exit 0).
e2e_key "$id" Return
e2e_wait_exit 5 || e2e_fail "Return did not close the probe"
e2e_expect_eq "Return answered the default button" "$E2E_APP_STATUS" 0
e2e_expect_true "its window is gone" e2e_wait_no_window '^Harness probe$' 5

# Clicks land at screen positions: the second button sits right of the first.
e2e_start_app -title "Harness probe" -geometry +300+200 -buttons okay:0,later:3 "Click me"
id=$(e2e_wait_window '^Harness probe$' | head -n 1) || e2e_fail "second probe did not appear"
e2e_poll 5 e2e_viewable "$id"
read -r x y w h <<<"$(e2e_geometry "$id")"
e2e_click $((x + w - 12)) $((y + h - 10))
e2e_wait_exit 5 || e2e_fail "the click did not close the probe"
e2e_expect_eq "the click hit the right-hand button" "$E2E_APP_STATUS" 3

# SIGTERM reaches the program and its exit status is reported.
e2e_start_app -title "Harness probe" "Terminate me"
e2e_wait_window '^Harness probe$' >/dev/null || e2e_fail "third probe did not appear"
e2e_signal_app TERM
e2e_wait_exit 5 || e2e_fail "SIGTERM did not end the probe"
e2e_expect_eq "ended by SIGTERM" "$E2E_APP_STATUS" 143

# Two windows of one name are counted, and the stacking order is read.
e2e_spawn probe1 xmessage -title "Stack probe" -geometry +100+100 one
e2e_spawn probe2 xmessage -title "Stack probe" -geometry +150+150 two
ids=$(e2e_wait_windows '^Stack probe$' 2) || e2e_fail "two stack probes did not appear"
e2e_expect_eq "two windows found" "$(echo "$ids" | wc -l)" 2
e2e_expect_true "stacking order lists them" test "$(e2e_stacking | grep -cxF -f <(echo "$ids"))" -eq 2

# Waits are bounded: a window that never comes is given up on in time.
start=$SECONDS
e2e_wait_window '^No such window$' 2 >/dev/null && e2e_fail "found a window that does not exist"
e2e_expect_true "a vain wait ends in time ($((SECONDS - start)) s)" test $((SECONDS - start)) -le 4
e2e_wait_no_window '^Stack probe$' 1 && e2e_fail "the stack probes vanished"
e2e_expect_true "a waiting window outlives a short wait" e2e_viewable "$(echo "$ids" | head -n 1)"

# A missing tool is a failure, said out loud; a failing check fails the script.
out=$(bash -c 'source "$1"; e2e_need no-such-tool-anywhere; echo survived' _ "${KESTRUN_E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}" 2>&1)
e2e_expect_true "a missing tool fails" test -n "$out" -a -z "$(echo "$out" | grep survived)"
e2e_expect_true "and names the tool" grep -q "no-such-tool-anywhere" <<<"$out"
bash -c 'source "$1"; e2e_expect_eq x 1 2; e2e_finish' _ "${KESTRUN_E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}" >/dev/null 2>&1
e2e_expect_eq "a failed check fails the test" "$?" 1

# What the harness starts, it ends: a nested test's display is gone after it.
inner=$(bash -c 'source "$1"; e2e_start_display; echo "$DISPLAY ${E2E_PIDS[*]} $E2E_DIR"' _ "${KESTRUN_E2E_LIB:-$(dirname "${BASH_SOURCE[0]}")/lib.sh}" 2>/dev/null)
read -r inner_display inner_pids <<<"${inner% *}"
inner_dir=${inner##* }
e2e_expect_true "nested test had a display ($inner_display)" test -n "$inner_display" -a -n "$inner_pids"
alive=0
for pid in $inner_pids; do kill -0 "$pid" 2>/dev/null && alive=1; done
e2e_expect_eq "its processes are ended" "$alive" 0
e2e_expect_true "its directory is removed" test ! -e "$inner_dir"

e2e_finish
