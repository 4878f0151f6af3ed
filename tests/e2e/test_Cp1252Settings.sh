# SPDX-License-Identifier: GPL-3.0-or-later
# A settings file written on another system: Windows-1252 text with CR LF line ends.
# The program reads it, fires its events, and writes the text back as UTF-8 with the
# characters it held, one line per key; the file as it was is kept beside it.
source "$KESTRUN_E2E_LIB"

e2e_clear_of_midnight
t1=$(e2e_time_in 3)
t2=$(e2e_time_in 7200)

e2e_start_display
# é ü € in Windows-1252 are the bytes E9 FC 80; the second event's line is UTF-8 already.
e2e_prepare_app < <(printf '[Sound]\r\nTone1=350\r\nDuration=1\r\n[Appearance]\r\nMainFontName=DejaVu Sans\r\n[Events]\r\nEvent0=%s 1 0 0 Caf\xe9 M\xfcller \x80 5\r\nEvent1=%s 1 0 0 na\xc3\xafve \xe2\x82\xac\r\n' "$t1" "$t2")
cp "$E2E_INI" "$E2E_DIR/original.ini"
export QT_LOGGING_RULES="kestrun.tick.info=true"
e2e_start_app
e2e_wait_window '^Kestrun$' 15 >/dev/null || e2e_fail "no main window (log: $(e2e_app_log))"
box=$(e2e_wait_window '^Timer message!$' 15 | head -n 1) || e2e_fail "the alarm did not fire (log: $(e2e_app_log))"
e2e_expect_true "fired" bash -c "grep -q 'fire $t1 at' '$E2E_DIR/app.log'"
# A box takes keys only after its first second.
sleep 1
e2e_key "$box" Return
e2e_wait_no_window '^Timer message!$' 10
e2e_expect_true "box answered" _e2e_no_window '^Timer message!$'

e2e_signal_app TERM
e2e_wait_exit 10 || e2e_fail "SIGTERM did not end the program"
e2e_expect_eq "exit status" "$E2E_APP_STATUS" 0
e2e_expect_true "written as UTF-8" iconv -f UTF-8 -t UTF-8 "$E2E_INI"
e2e_expect_true "no CR left" bash -c "! grep -q \$'\\r' '$E2E_INI'"
e2e_expect_true "values read without their CR" grep -qx 'Tone1=350' "$E2E_INI"
e2e_expect_true "string value read without its CR" grep -qx 'MainFontName=DejaVu Sans' "$E2E_INI"
e2e_expect_true "Windows-1252 message read right" grep -qx "Event0=$t1 1 0 0 Café Müller € 5" "$E2E_INI"
e2e_expect_true "UTF-8 line beside it read right" grep -qx "Event1=$t2 1 0 0 naïve €" "$E2E_INI"
e2e_expect_true "the Windows-1252 file kept as it was" cmp "$E2E_INI.bak" "$E2E_DIR/original.ini"
e2e_finish
