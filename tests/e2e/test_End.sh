# SPDX-License-Identifier: GPL-3.0-or-later
# SIGTERM saves the settings and ends the program at once; closing the main window
# saves them too.
source "$KESTRUN_E2E_LIB"

e2e_start_display
e2e_prepare_app <<'INI'
; kept across saves
[Sound]
Tone1=350
[Events]
Event0=23:59:59 0 1 0 Before midnight
INI
e2e_start_app
e2e_wait_window '^Kestrun$' 15 >/dev/null || e2e_fail "no main window (log: $(e2e_app_log))"
sleep 0.5
e2e_signal_app TERM
e2e_wait_exit 10 || e2e_fail "SIGTERM did not end the program"
e2e_expect_eq "exit status after SIGTERM" "$E2E_APP_STATUS" 0
e2e_expect_true "settings written" grep -q '^\[Coords\]' "$E2E_INI"
e2e_expect_true "event kept" grep -qx 'Event0=23:59:59 0 1 0 Before midnight' "$E2E_INI"
e2e_expect_true "tone kept" grep -qx 'Tone1=350' "$E2E_INI"
e2e_expect_true "comment kept" grep -qx '; kept across saves' "$E2E_INI"

# Closing the window (the window manager's close) saves and ends as well.
sed -i 's/^Tone1=.*/Tone1=400/' "$E2E_INI"
e2e_start_app
id=$(e2e_wait_window '^Kestrun$' 15 | head -n 1) || e2e_fail "no main window the second time"
e2e_poll 5 e2e_viewable "$id"
sleep 0.5
rm -f "$E2E_INI.before"
cp "$E2E_INI" "$E2E_INI.before"
# A save renames a new file over the old one: a new inode tells that the close arrived.
inode=$(stat -c %i "$E2E_INI")
# Under load the window manager's key can reach no window: nothing is saved then, and
# the close is sent again. A close that saved but did not end the program fails.
for attempt in 1 2 3; do
    e2e_key "$id" alt+F4
    e2e_wait_exit 5 && break
    if [ "$(stat -c %i "$E2E_INI")" != "$inode" ]; then
        e2e_wait_exit 10
        break
    fi
    e2e_log "the close reached no window (attempt $attempt): sending it again"
done
e2e_app_running && e2e_fail "closing the main window did not end the program"
e2e_expect_eq "exit status after closing" "$E2E_APP_STATUS" 0
e2e_expect_true "tone read and written back" grep -qx 'Tone1=400' "$E2E_INI"
e2e_expect_true "main window position written" grep -q '^MainX=' "$E2E_INI"
e2e_finish
