# SPDX-License-Identifier: GPL-3.0-or-later
# A bare X server: no window manager, no notification area, no audio device. The
# program starts, shows its main window, fires its events in boxes that can be
# answered, and saves at the end.
source "$KESTRUN_E2E_LIB"

e2e_clear_of_midnight
t1=$(e2e_time_in 3)
t2=$(e2e_time_in 4)

# Xvfb alone: the harness's display always brings a window manager.
e2e_spawn xvfb sh -c 'exec Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$1"' \
    xvfb "$E2E_DIR/display"
e2e_poll 15 _e2e_display_ready || e2e_fail "Xvfb did not start: $(cat "$E2E_DIR/xvfb.log")"
export DISPLAY=:$(cat "$E2E_DIR/display")
e2e_expect_true "no window manager" bash -c '! xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'

e2e_prepare_app <<INI
[Sound]
Duration=2
[Events]
Event0=$t1 0 0 0 First alarm
Event1=$t2 0 1 0 Second alarm, until closed
INI
# An audio driver that does not exist: the same as a machine without a sound device,
# even where the test machine has one.
export SDL_AUDIODRIVER=kestrun-no-such-driver
export QT_LOGGING_RULES="kestrun.tick.info=true;kestrun.sound.info=true"
e2e_start_app
main=$(e2e_wait_window '^Kestrun$' 15 | head -n 1) || e2e_fail "no main window (log: $(e2e_app_log))"
e2e_poll 5 e2e_viewable "$main"
e2e_expect_true "main window shown" e2e_viewable "$main"

# Without a window manager nothing gives the focus: the test sets it itself. A box takes
# keys a second after it got the focus.
answer() {
    timeout "$E2E_TIMEOUT" xdotool windowfocus --sync "$1" >/dev/null 2>&1
    sleep 1.1
    timeout "$E2E_TIMEOUT" xdotool key --clearmodifiers Return
}

boxes=$(e2e_wait_windows '^Timer message!$' 2 15) || e2e_fail "the alarm boxes did not open (log: $(e2e_app_log))"
e2e_expect_eq "two alarm boxes" "$(echo "$boxes" | wc -l)" 2
e2e_screenshot bare-display
e2e_expect_eq "both fired" "$(e2e_app_log | grep -cE 'fire [0-9:]{8} at ')" 2
# The sound device is looked for at the first tone, which follows the first box shortly.
e2e_expect_true "the log says there is no audio device" \
    e2e_poll 5 grep -q 'audio device not available' "$E2E_DIR/app.log"
e2e_expect_true "the log says no sound output was chosen" \
    e2e_poll 5 grep -qE 'sound output( changed from .* to|:) (no sound|PC speaker)' "$E2E_DIR/app.log"

for b in $(echo "$boxes" | tac); do answer "$b"; done
e2e_wait_no_window '^Timer message!$' 10
e2e_expect_true "boxes answered" _e2e_no_window '^Timer message!$'
e2e_expect_true "program still running" e2e_app_running
e2e_expect_true "main window still shown" e2e_viewable "$main"

e2e_signal_app TERM
e2e_wait_exit 10 || e2e_fail "SIGTERM did not end the program"
e2e_expect_eq "exit status" "$E2E_APP_STATUS" 0
e2e_expect_true "settings written" grep -q '^\[Coords\]' "$E2E_INI"
e2e_expect_eq "both events kept" "$(grep -cE "^Event[01]=($t1|$t2) " "$E2E_INI")" 2
e2e_expect_true "no crash report" bash -c "! grep -q -e 'Sanitizer' -e 'runtime error' '$E2E_DIR/app.log'"
e2e_finish
