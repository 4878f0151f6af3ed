# SPDX-License-Identifier: GPL-3.0-or-later
# Settings files made or edited by other programs: a section line without its "]", and a
# file saved as UTF-16. The program reads what it can use, says once what it could not
# keep, keeps the old file as Kestrun.ini.bak at its first save, and its save is one that
# further runs leave byte for byte as it is. A file that loads whole gets no backup.
source "$KESTRUN_E2E_LIB"

# run_once [WINDOWS]: starts the program on the prepared file, waits for WINDOWS windows
# captioned "Kestrun" (the main window, and the box about lines not kept), and ends it
# with SIGTERM (it saves).
run_once() {
    e2e_start_app
    e2e_wait_windows '^Kestrun$' "${1:-1}" 15 >/dev/null || e2e_fail "not ${1:-1} windows (log: $(e2e_app_log))"
    e2e_signal_app TERM
    e2e_wait_exit 10 || e2e_fail "SIGTERM did not end the program"
    e2e_expect_eq "exit status" "$E2E_APP_STATUS" 0
}

e2e_start_display

# A section line without its closing bracket used to become a section name spanning two
# lines, one line longer at every save.
e2e_prepare_app < <(printf '[Sound]\nTone1=440\n[Coords\nMainX=10\n[Events]\nEvent0=08:00:00 0 0 0 kept\n')
cp "$E2E_INI" "$E2E_DIR/original.ini"
run_once 2
e2e_expect_true "the old file kept beside it" cmp "$E2E_DIR/original.ini" "$E2E_INI.bak"
cp "$E2E_INI" "$E2E_DIR/first.ini"
run_once
e2e_expect_true "the second save changes nothing" cmp "$E2E_DIR/first.ini" "$E2E_INI"
run_once
e2e_expect_true "nor does the third" cmp "$E2E_DIR/first.ini" "$E2E_INI"
e2e_expect_true "every section line is closed" bash -c "! grep -v '^\[.*\]\$' '$E2E_INI' | grep -q '^\['"
e2e_expect_true "no broken section name" bash -c "! grep -q 'MainX\]' '$E2E_INI'"
e2e_expect_true "the tone read" grep -qx 'Tone1=440' "$E2E_INI"
e2e_expect_true "the event kept" grep -qx 'Event0=08:00:00 0 0 0 kept' "$E2E_INI"

e2e_expect_true "the backup left as it was" cmp "$E2E_DIR/original.ini" "$E2E_INI.bak"

# UTF-16 with a byte-order mark, as editors save "Unicode" text.
rm -f "$E2E_INI.bak"
e2e_prepare_app < <(python3 -c "import sys; sys.stdout.buffer.write('\ufeff[Sound]\r\nTone1=440\r\n[Appearance]\r\nMainFontName=\"Caf\u00e9\"\r\n[Events]\r\nEvent0=07:00:00 0 0 0 Wake up\r\n'.encode('utf-16-le'))")
cp "$E2E_INI" "$E2E_DIR/original.ini"
export QT_LOGGING_RULES="kestrun.settings.info=true"
run_once 2
e2e_expect_true "the UTF-16 file kept beside it" cmp "$E2E_DIR/original.ini" "$E2E_INI.bak"
e2e_expect_true "written as UTF-8" iconv -f UTF-8 -t UTF-8 "$E2E_INI"
e2e_expect_true "no NUL bytes" bash -c "[ \$(tr -cd '\\000' < '$E2E_INI' | wc -c) -eq 0 ]"
e2e_expect_true "the tone read" grep -qx 'Tone1=440' "$E2E_INI"
e2e_expect_true "the quoted name read without its quotes" grep -qx 'MainFontName=Café' "$E2E_INI"
e2e_expect_true "the event read" grep -qx 'Event0=07:00:00 0 0 0 Wake up' "$E2E_INI"
e2e_expect_true "the log says the file was converted" bash -c "grep -q 'UTF-16 LE' '$E2E_DIR/app.log'"

# A file that loads whole: no backup.
e2e_prepare_app < <(printf '[Sound]\r\nTone1="440"\r\n[Events]\r\nEvent0=08:00:00 0 0 0 whole\r\n\x1a')
rm -f "$E2E_INI.bak"
run_once
e2e_expect_true "no backup" test ! -e "$E2E_INI.bak"
e2e_expect_true "the quoted tone read" grep -qx 'Tone1=440' "$E2E_INI"
e2e_expect_true "the event read without the end mark" grep -qx 'Event0=08:00:00 0 0 0 whole' "$E2E_INI"
e2e_finish
