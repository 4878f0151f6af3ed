# SPDX-License-Identifier: GPL-3.0-or-later
# PipeWire with WirePlumber and no PulseAudio server: an alarm's two tones are played
# into the default sink, recorded from it, and come out at the configured pitches, both
# with the driver the program finds itself and with SDL_AUDIODRIVER set by the user.
# Then a sound file of one's own: its samples reach the sink at the chosen volume, for
# the signal's length, looping, and rising from silence with "Start quietly".
source "$KESTRUN_DESKTOP_LIB"

e2e_start_display
dk_start_bus
dk_start_pipewire

# run_alarm LABEL: starts the program with an event due in 3 s that sounds for 3 s,
# records the sink and checks the tones heard: Tone2 first, then the two alternating.
run_alarm() {
    local label=$1 t rec=$E2E_DIR/$1.wav tones
    e2e_clear_of_midnight
    t=$(e2e_time_in 3)
    e2e_prepare_app <<INI
[Sound]
Tone1=440
Tone2=880
Duration=3
[Events]
Event0=$t 0 0 0 Listen
INI
    dk_record_sink "$rec"
    e2e_start_app
    e2e_wait_window '^Timer message!$' 15 >/dev/null || e2e_fail "$label: no box (log: $(e2e_app_log))"
    # The signal runs 3 s from the firing; a little more catches any late tone.
    sleep 4
    dk_stop_recording
    tones=$(dk_tones "$rec")
    e2e_log "$label: tones heard: $(echo "$tones" | tr '\n' ';')"
    [ -n "$tones" ] || e2e_log "$label: program log: $(e2e_app_log | tr '\n' ';')"
    local first second
    first=$(echo "$tones" | awk 'NR == 1 { print $3 }')
    second=$(echo "$tones" | awk 'NR == 2 { print $3 }')
    e2e_expect_true "$label: a tone heard" test -n "$first"
    e2e_expect_true "$label: Tone2 first, within 1 % of 880 Hz ($first)" dk_within_percent "${first:-0}" 880 1
    e2e_expect_true "$label: then Tone1, within 1 % of 440 Hz ($second)" dk_within_percent "${second:-0}" 440 1
    # Half a second each, over the 3 s signal: about six tones, every one at a set pitch.
    local count bad
    count=$(echo "$tones" | grep -c .)
    bad=$(echo "$tones" | awk '{ f = $3; if ((f < 871.2 || f > 888.8) && (f < 435.6 || f > 444.4)) print }')
    e2e_expect_true "$label: the tones alternate for the signal's length ($count)" test "$count" -ge 5
    e2e_expect_eq "$label: no tone off pitch" "$bad" ""
    e2e_signal_app TERM
    e2e_wait_exit 10 || e2e_fail "$label: the program did not end on SIGTERM"
}

export QT_LOGGING_RULES="kestrun.sound=true"
# SDL alone would pick its ALSA driver here, which has no device: silence.
unset SDL_AUDIODRIVER
run_alarm own-choice
e2e_expect_true "own-choice: the PipeWire driver logged" grep -q 'SDL driver pipewire' "$E2E_DIR/app.log"
SDL_AUDIODRIVER=pipewire run_alarm pipewire-driver

# run_file LABEL FILE VOLUME FADEIN DURATION: an alarm with FILE as its sound; prints the
# recording's measures (sound.py measure).
SINE=$E2E_DIR/sine.wav
/usr/bin/python3 "$DK_DIR/sound.py" write "$SINE" 1 1000 0.5
run_file() {
    local label=$1 t rec=$E2E_DIR/$1.wav
    e2e_clear_of_midnight
    t=$(e2e_time_in 3)
    e2e_prepare_app <<INI
[Sound]
Tone1=440
Tone2=880
Duration=$5
SoundFile=$2
Volume=$3
FadeIn=$4
[Events]
Event0=$t 0 0 0 Listen
INI
    dk_record_sink "$rec"
    e2e_start_app
    e2e_wait_window '^Timer message!$' 15 >/dev/null || e2e_fail "$label: no box (log: $(e2e_app_log))"
    sleep $(($5 + 1))
    dk_stop_recording
    e2e_signal_app TERM
    e2e_wait_exit 10 || e2e_fail "$label: the program did not end on SIGTERM"
    /usr/bin/python3 "$DK_DIR/sound.py" measure "$rec" | tee "$E2E_DIR/$label.measures" |
        while read -r line; do e2e_log "$label: $line"; done
}
measure() { awk -v k="$2" '$1 == k { $1 = ""; print substr($0, 2) }' "$E2E_DIR/$1.measures"; }
# near VALUE REFERENCE FACTOR PERCENT: VALUE is within PERCENT of REFERENCE x FACTOR.
near() { awk -v v="$1" -v r="$2" -v f="$3" -v p="$4" 'BEGIN { e = r * f; d = v - e; if (d < 0) d = -d; exit !(e > 0 && d <= e * p / 100) }'; }

# A file that has gone: the two tones instead, and the log says why once. Their level, a
# quarter of full scale as the program plays them, is the measure of the ones below (the
# sink mixes its two channels into the recording's one).
run_file gone "$E2E_DIR/no such sound.wav" 100 0 2
tones=$(measure gone level)
e2e_expect_true "gone: the tones sound instead ($tones)" test "$(measure gone onset)" != none
e2e_expect_eq "gone: the log says why, once" \
    "$(grep -c 'cannot be played: the file does not exist; the two tones sound instead' "$E2E_DIR/app.log")" 1

# Half volume of a half-scale sine: the tones' quarter of full scale, from the first step to
# the signal's end (2.5 s of a 1 s file: it loops), at the file's pitch.
run_file half "$SINE" 50 0 3
level=$(measure half level)
length=$(awk -v a="$(measure half onset)" -v b="$(measure half end)" 'BEGIN { print b - a }')
hz=$(measure half hz)
e2e_expect_true "half: the file's samples at half their level ($level, tones $tones)" near "${level:-0}" "${tones:-0}" 1 5
e2e_expect_true "half: for the signal's 2.5 s, the file looping ($length s)" near "${length:-0}" 2.5 1 6
e2e_expect_true "half: at the file's pitch ($hz Hz)" near "${hz:-0}" 1000 1 3
e2e_expect_true "half: the file played, no fallback" grep -q 'sound file .* opened' "$E2E_DIR/app.log"

# Start quietly: every half second louder than the one before, at 3.5 s of 10 about a third
# of the full level.
run_file fade "$SINE" 100 1 4
windows=$(measure fade windows)
e2e_expect_true "fade: rising from silence ($windows)" \
    awk -v w="$windows" 'BEGIN { n = split(w, a, " "); if (n < 6 || a[1] > 0.25 * a[n]) exit 1;
                                for (i = 2; i <= n; i++) if (a[i] <= a[i - 1]) exit 1 }'
level=$(measure fade level)
e2e_expect_true "fade: at 3.5 s a third of full level ($level)" near "${level:-0}" "${tones:-0}" 0.7 12
e2e_finish
