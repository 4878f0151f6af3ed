# SPDX-License-Identifier: GPL-3.0-or-later
# Without a notification area OK minimizes the window, so it stays reachable.
source "$KESTRUN_E2E_LIB"

e2e_start_display
e2e_prepare_app </dev/null
e2e_start_app
id=$(e2e_wait_window '^Kestrun$' 15 | head -n 1) || e2e_fail "no main window (log: $(e2e_app_log))"
e2e_poll 5 e2e_viewable "$id" || e2e_fail "main window not shown"
sleep 0.5
e2e_key "$id" alt+k
e2e_poll 5 bash -c "xprop -id $id _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN"
e2e_expect_true "minimized (hidden state)" bash -c "xprop -id $id _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN"
hex=$(printf '0x%x' "$id")
e2e_expect_true "still a managed window (taskbar button)" bash -c "xprop -root _NET_CLIENT_LIST | grep -qi '$hex'"
# The taskbar can bring it back: the window manager restores it.
timeout 5 xdotool windowactivate "$id" >/dev/null 2>&1
e2e_poll 5 e2e_viewable "$id"
e2e_expect_true "restored" e2e_viewable "$id"
e2e_finish
