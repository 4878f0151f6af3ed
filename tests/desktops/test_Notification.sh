# SPDX-License-Identifier: GPL-3.0-or-later
# A firing also posts a desktop notification when a notification server is on the
# session bus, and withdraws it when its box is closed. The message reads as written,
# whether the server takes plain text or markup.
source "$KESTRUN_DESKTOP_LIB"

e2e_start_display
dk_start_bus

# run_with LABEL EXPECTED_BODY [--markup]: two events a second apart; their boxes and
# notifications, then each box closed.
run_with() {
    local label=$1 body=$2 t1 t2 boxes notes first top rest
    shift 2
    dk_start_notifyd "$@"
    e2e_clear_of_midnight
    t1=$(e2e_time_in 3)
    t2=$(e2e_time_in 4)
    e2e_prepare_app <<INI
[Sound]
Duration=1
[Events]
Event0=$t1 1 0 0 Tea <b>now</b> & then
Event1=$t2 1 0 0 Second
INI
    e2e_start_app
    e2e_wait_window '^Kestrun$' 15 >/dev/null || e2e_fail "$label: no main window (log: $(e2e_app_log))"
    boxes=$(e2e_wait_windows '^Timer message!$' 2 15) || e2e_fail "$label: two boxes did not open (log: $(e2e_app_log))"
    e2e_poll 5 _posted 2
    notes=$(dk_notifications Notify)
    e2e_log "$label: notifications: $(echo "$notes" | tr '\t\n' '|;')"
    e2e_expect_eq "$label: one notification a firing" "$(echo "$notes" | grep -c .)" 2
    first=$(echo "$notes" | head -n 1)
    e2e_expect_eq "$label: summary" "$(echo "$first" | cut -f 2)" "Timer message!"
    e2e_expect_eq "$label: the message as written" "$(echo "$first" | cut -f 3)" "$body"
    e2e_expect_eq "$label: urgency critical" "$(echo "$first" | cut -f 4)" 2
    e2e_expect_eq "$label: the program's icon" "$(echo "$first" | cut -f 5)" io.github.kestrun.Kestrun
    e2e_expect_true "$label: the icon's picture along" \
        grep -q '"image-data": \[48, 48, 192, true, 8, 4, {"bytes": 9216}\]' "$DK_NOTIFY_LOG"

    # Closing a box withdraws its own notification only. A box takes no keys in the first
    # second after it got the focus (they were meant for another window).
    sleep 1.5
    top=$(e2e_stacking | grep -Fx -f <(echo "$boxes") | tail -n 1)
    e2e_key "$top" Return
    e2e_poll 5 _closed 1
    e2e_expect_eq "$label: the closed box's notification withdrawn" "$(dk_notifications CloseNotification)" \
        "$(echo "$notes" | sed -n 2p | cut -f 1)"
    # The box below takes keys a second after it got the focus.
    rest=$(xdotool search --onlyvisible --name '^Timer message!$' | head -n 1)
    e2e_activate "$rest"
    sleep 1.1
    e2e_key "$rest" Return
    e2e_poll 5 _closed 2
    e2e_expect_eq "$label: both withdrawn" "$(dk_notifications CloseNotification | sort | tr '\n' ' ')" \
        "$(echo "$notes" | cut -f 1 | sort | tr '\n' ' ')"
    e2e_expect_true "$label: program still running" e2e_app_running
    e2e_signal_app TERM
    e2e_wait_exit 10 || e2e_fail "$label: the program did not end on SIGTERM"
    dk_stop_notifyd || e2e_fail "$label: the notification server stayed on the bus"
}

_posted() { [ "$(dk_notifications Notify | wc -l)" -ge "$1" ]; }
_closed() { [ "$(dk_notifications CloseNotification | wc -l)" -ge "$1" ]; }

run_with plain 'Tea <b>now</b> & then'
run_with markup 'Tea &lt;b&gt;now&lt;/b&gt; &amp; then' --markup
e2e_finish
