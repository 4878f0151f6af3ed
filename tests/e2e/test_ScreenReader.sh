# SPDX-License-Identifier: GPL-3.0-or-later
# What a screen reader hears, read over a real AT-SPI bus in a session bus of the test's
# own: the event list's rows with their times, the row the user focused (found and clicked
# through the bus's own coordinates), and an alarm box announced as an alert with its text.
source "$KESTRUN_E2E_LIB"
e2e_need dbus-daemon dbus-send /usr/libexec/at-spi-bus-launcher
# Debian's pyatspi is for Debian's own python only.
PY=/usr/bin/python3
TREE=$(dirname "${BASH_SOURCE[0]}")/atspi_tree.py
"$PY" -c 'import pyatspi' 2>/dev/null || e2e_fail "python3-pyatspi is missing (scripts/test installs it)"

e2e_clear_of_midnight
due=$(e2e_time_in 9)
e2e_start_display
e2e_prepare_app <<INI
[Sound]
Duration=1
[Events]
Event0=07:30:00 0 0 0 early
Event1=12:15:00 0 0 0 lunch
Event2=23:58:00 0 0 0 late
Event3=$due 1 0 0 Call the dentist & book
INI

# The session bus and the accessibility bus, for this test alone.
e2e_bus_config "$E2E_DIR/bus.conf"
e2e_spawn dbus sh -c 'exec dbus-daemon --config-file="$2" --nofork --nopidfile --print-address=3 3>"$1"' dbus "$E2E_DIR/bus" "$E2E_DIR/bus.conf"
e2e_poll 10 test -s "$E2E_DIR/bus" || e2e_fail "no session bus: $(cat "$E2E_DIR/dbus.log")"
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$E2E_DIR/bus")
export DBUS_SESSION_BUS_ADDRESS
e2e_spawn atspi /usr/libexec/at-spi-bus-launcher --launch-immediately
e2e_poll 10 bash -c 'dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1' ||
    e2e_fail "the accessibility bus did not start: $(cat "$E2E_DIR/atspi.log")"

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
e2e_start_app
main=$(e2e_wait_window '^Kestrun$' 15 | head -n 1) || e2e_fail "no main window (log: $(e2e_app_log))"

rows=$("$PY" "$TREE" rows "$E2E_APP_PID") || e2e_fail "no event list on the accessibility bus (log: $(e2e_app_log))"
e2e_log "rows: $(echo "$rows" | tr '\n' ';')"
e2e_expect_eq "the rows are the events' times, in order" "$(echo "$rows" | awk '{ print $1 }' | tr '\n' ' ')" \
    "$(printf '%s\n' 07:30:00 12:15:00 23:58:00 "$due" | sort | tr '\n' ' ')"
e2e_expect_eq "every row is a list item" "$(echo "$rows" | awk '{ print $4 }' | sort -u)" "list-item"

# A click on the row the bus places at 12:15:00 focuses that row, and the bus says so.
index=$(echo "$rows" | awk '$1 == "12:15:00" { print NR - 1 }')
read -r rx ry rw rh < <("$PY" "$TREE" extents "$E2E_APP_PID" "$index") || e2e_fail "no row extents"
e2e_activate "$main"
e2e_click $((rx + rw / 2)) $((ry + rh / 2))
e2e_expect_true "the clicked row is the focused and selected one" \
    e2e_poll 5 bash -c "'$PY' '$TREE' rows $E2E_APP_PID | grep -x '12:15:00 1 1 list-item' >/dev/null"
# Down moves it, and the bus follows.
e2e_key "$main" Down
e2e_expect_true "Down focuses the next row" \
    e2e_poll 5 bash -c "'$PY' '$TREE' rows $E2E_APP_PID | awk 'NR == $index + 2' | grep ' 1 1 ' >/dev/null"
e2e_expect_eq "one focused row" "$("$PY" "$TREE" rows "$E2E_APP_PID" | awk '$2 == 1' | wc -l)" 1

# The alarm comes up as an alert carrying its message.
e2e_wait_window '^Timer message!$' 15 >/dev/null || e2e_fail "the alarm did not fire (log: $(e2e_app_log))"
alert=$("$PY" "$TREE" alert "$E2E_APP_PID") || e2e_fail "no alert on the accessibility bus"
e2e_log "alert: $(echo "$alert" | tr '\n' ';')"
e2e_expect_eq "announced as an alert" "$(echo "$alert" | sed -n 1p)" "alert"
e2e_expect_eq "named by its caption" "$(echo "$alert" | sed -n 2p)" "Timer message!"
e2e_expect_eq "described by its message" "$(echo "$alert" | sed -n 3p)" "Call the dentist & book"
e2e_expect_true "its message is readable text" bash -c "echo \"\$1\" | tail -n +4 | grep -qx 'Call the dentist & book'" _ "$alert"

e2e_expect_true "program still running" e2e_app_running
e2e_finish
