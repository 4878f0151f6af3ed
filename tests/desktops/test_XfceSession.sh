# SPDX-License-Identifier: GPL-3.0-or-later
# xfce4-session: the program joins the session over XSMP, and logging out saves its
# settings file, with the events of the open edit session, before it ends.
#
# An ordinary XFCE machine has autostart entries of its own (xiccd): as root the test runs
# in a private mount namespace whose /etc/xdg/autostart holds one more such entry, which
# the test's session must not start.
if [ "$(id -u)" -eq 0 ] && [ -z "${DK_MACHINE_AUTOSTART:-}" ]; then
    DK_MACHINE_AUTOSTART=$(mktemp -d)
    export DK_MACHINE_AUTOSTART
    cp -a /etc/xdg/autostart/. "$DK_MACHINE_AUTOSTART"/ 2>/dev/null
    printf '[Desktop Entry]\nType=Application\nName=A daemon of the machine\nExec=sleep 300\n' \
        >"$DK_MACHINE_AUTOSTART/kestrun-test-machine-daemon.desktop"
    unshare -m sh -c 'mount --make-rprivate / && mount --bind "$DK_MACHINE_AUTOSTART" /etc/xdg/autostart &&
                      exec bash "$0"' "$0"
    status=$?
    rm -rf "$DK_MACHINE_AUTOSTART"
    exit "$status"
fi
source "$KESTRUN_DESKTOP_LIB"

e2e_start_display
dk_start_bus
dk_start_xfconfd
dk_start_session
e2e_prepare_app <<'INI'
[Sound]
Tone1=350
[Events]
Event0=23:59:58 0 1 0 Kept over the session
INI
e2e_start_app
id=$(e2e_wait_window '^Kestrun$' 15 | head -n 1) || e2e_fail "no main window (log: $(e2e_app_log))"
e2e_poll 5 e2e_viewable "$id" || e2e_fail "main window not shown"
_registered() { xprop -id "$(xprop -id "$id" WM_CLIENT_LEADER | awk '{ print $NF }')" SM_CLIENT_ID 2>/dev/null | grep -q '"'; }
e2e_poll 10 _registered
e2e_expect_true "registered with the session manager (SM_CLIENT_ID)" _registered
rm -f "$E2E_INI"
timeout 10 xfce4-session-logout --logout --fast >"$E2E_DIR/logout.log" 2>&1 ||
    e2e_fail "xfce4-session-logout failed: $(cat "$E2E_DIR/logout.log")"
e2e_wait_exit 15 || e2e_fail "the program did not end with the session"
e2e_expect_true "settings file written" test -s "$E2E_INI"
e2e_expect_true "its settings in the file" grep -qx 'Tone1=350' "$E2E_INI"
e2e_expect_true "its events in the file" grep -qx 'Event0=23:59:58 0 1 0 Kept over the session' "$E2E_INI"
e2e_poll 10 _e2e_gone "$DK_SESSION_PID"
e2e_expect_true "the session ended" _e2e_gone "$DK_SESSION_PID"
e2e_finish
