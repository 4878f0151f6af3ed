# PipeWire with WirePlumber and no PulseAudio server: an alarm's two tones are played
# into the default sink, recorded from it, and come out at the configured pitches, both
# with the driver the program finds itself and with SDL_AUDIODRIVER set by the user.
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
e2e_finish
