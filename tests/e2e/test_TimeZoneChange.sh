# SPDX-License-Identifier: GPL-3.0-or-later
# The system's time zone changes while the program runs, the way timedatectl changes it (a
# new link renamed over /etc/localtime): the program notices without polling, its sleeping
# timer wakes for the new zone's local time, and events fire at their local time there. An
# event whose time had passed by the old zone's clock fires when the new zone reaches it;
# one due soon by the old zone's clock does not fire then.
#
# The change happens in a private mount namespace with its own copy of /etc, so the
# machine's own zone is never touched.
if [ -z "${KESTRUN_TZ_NAMESPACE:-}" ]; then
    command -v unshare >/dev/null 2>&1 || { echo "test_TimeZoneChange: 'unshare' is missing" >&2; exit 1; }
    exec env KESTRUN_TZ_NAMESPACE=1 unshare -m bash "$0" "$@"
fi
source "$KESTRUN_E2E_LIB"
e2e_need mount ln mv

mount --make-rprivate / || e2e_fail "cannot make the mounts private"
mkdir "$E2E_DIR/etc" && cp -a /etc/. "$E2E_DIR/etc/" || e2e_fail "cannot copy /etc"
mount --bind "$E2E_DIR/etc" /etc || e2e_fail "cannot mount the copy over /etc"
unset TZ

# set_zone NAME: as timedatectl does it.
set_zone() {
    ln -sfn "/usr/share/zoneinfo/$1" /etc/.localtime.kestrun-test &&
        mv -T /etc/.localtime.kestrun-test /etc/localtime && echo "$1" >/etc/timezone
}

# Three hours west, on one date in both zones (UTC+3 to UTC before 20:00 UTC, else UTC to UTC-3).
if [ "$(date -u +%-H)" -lt 20 ]; then
    old=Etc/GMT-3 new=Etc/UTC
else
    old=Etc/UTC new=Etc/GMT+3
fi
at_in() { TZ=$1 date -d "@$(($(date +%s) + $2))" +%H:%M:%S; }
for zone in "$old" "$new"; do
    left=$((86400 - $(TZ=$zone date +%s) + $(TZ=$zone date -d 'today 00:00:00' +%s)))
    [ "$left" -lt 60 ] && sleep $((left + 2))
done
set_zone "$old" || e2e_fail "cannot set the starting zone"

e2e_start_display
new_due=$(at_in "$new" 12)
old_due=$(at_in "$old" 8)
e2e_log "zones: $old -> $new; '$new_due' is 12 s away in $new, '$old_due' 8 s away in $old"
e2e_prepare_app <<INI
[Events]
Event0=$new_due 1 0 0 Due in the new zone
Event1=$old_due 1 0 0 Due in the old zone
INI
export QT_LOGGING_RULES="kestrun.tick.info=true"
e2e_start_app
e2e_wait_window '^Kestrun$' 15 >/dev/null || e2e_fail "no main window (log: $(e2e_app_log))"
e2e_poll 5 grep -q "next tick in" "$E2E_DIR/app.log"

set_zone "$new" || e2e_fail "cannot change the zone"
changed_at=$(date +%s)
e2e_poll 5 grep -q "time zone changed" "$E2E_DIR/app.log"
e2e_expect_true "the change is noticed" grep -q "time zone changed: the local time is now" "$E2E_DIR/app.log"
e2e_expect_true "the timer is armed for the new zone's event" grep -qE "next tick in [0-9]+ ms, at $new_due event" \
    "$E2E_DIR/app.log"

box=$(e2e_wait_window '^Timer message!$' 16 | head -n 1) || e2e_fail "nothing fired (log: $(e2e_app_log))"
e2e_screenshot fired-in-new-zone
# The log gives the wall-clock moment of the firing in the local time.
e2e_expect_true "the event fires at its local time in the new zone, $new_due" \
    grep -q "fire $new_due at [0-9-]* $new_due\." "$E2E_DIR/app.log"
e2e_expect_true "some seconds after the change" test "$(date +%s)" -ge $((changed_at + 5))
e2e_key "$box" Return
e2e_wait_no_window '^Timer message!$' 5
# The old zone's 8 s have long passed; its event lies three hours ahead now.
sleep 2
e2e_expect_true "the old zone's moment fires nothing" bash -c "! grep -q 'fire $old_due at' '$E2E_DIR/app.log'"
e2e_expect_true "program still running" e2e_app_running
e2e_finish
