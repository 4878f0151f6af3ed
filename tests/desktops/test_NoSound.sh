# SPDX-License-Identifier: GPL-3.0-or-later
# Where nothing can be heard (no sound server, no device, no PC speaker), the first alarm
# that sounds says so in its notification, once, and the log says it too; the box is as
# always. The user otherwise finds out by missing an alarm.
source "$KESTRUN_DESKTOP_LIB"

e2e_start_display
# A PC speaker is heard: on a machine with one there is nothing to say.
if compgen -G '/dev/input/by-path/*spkr*' >/dev/null; then
    e2e_log "this machine has a PC speaker: the alarm is heard"
    exit 0
fi
dk_start_bus
dk_start_notifyd
# The only SDL driver tried is one that does not exist.
export SDL_AUDIODRIVER=none-such QT_LOGGING_RULES="kestrun.sound=true"
e2e_clear_of_midnight
t1=$(e2e_time_in 3)
t2=$(e2e_time_in 8)
e2e_prepare_app <<INI
[Sound]
Duration=2
[Events]
Event0=$t1 0 0 0 First
Event1=$t2 0 0 0 Second
INI
e2e_start_app
e2e_wait_window '^Timer message!$' 15 >/dev/null || e2e_fail "no box (log: $(e2e_app_log))"
two_boxes() { [ "$(xdotool search --onlyvisible --name '^Timer message!$' | wc -l)" -ge 2 ]; }
e2e_poll 12 two_boxes ||
    e2e_fail "no second box (log: $(e2e_app_log))"
sleep 1.5

# The notification of each firing, as last posted or replaced: "ID<TAB>BODY" with the
# body's line breaks as "|".
bodies=$(/usr/bin/python3 - "$DK_NOTIFY_LOG" <<'PY'
import json, sys
last = {}
for line in open(sys.argv[1], encoding="utf-8"):
    r = json.loads(line)
    if r["call"] == "Notify":
        last[r["id"]] = r["body"].replace("\n", "|")
for nid in sorted(last):
    print(f"{nid}\t{last[nid]}")
PY
)
e2e_log "notifications: $(echo "$bodies" | tr '\t\n' ' ;')"
e2e_expect_eq "the first alarm's notification says so" "$(echo "$bodies" | sed -n 1p | cut -f 2)" \
    "First||No sound device: the alarm is silent"
e2e_expect_eq "the second one no more" "$(echo "$bodies" | sed -n 2p | cut -f 2)" "Second"
e2e_expect_eq "the log says so once" "$(grep -c 'No sound device: the alarm is silent' "$E2E_DIR/app.log")" 1
e2e_signal_app TERM
e2e_wait_exit 10 || e2e_fail "the program did not end on SIGTERM"
e2e_finish
