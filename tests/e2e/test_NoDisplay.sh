# SPDX-License-Identifier: GPL-3.0-or-later
# No display of any kind: the program says so in one line and ends with status 1,
# for every way of having none (nothing set, a display that is gone, a platform named
# by the user that cannot start). Qt on its own would abort.
source "$KESTRUN_E2E_LIB"

e2e_prepare_app </dev/null

# run NAME ENV...: runs the program with the environment changes, bounded.
run() {
    local name=$1
    shift
    env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u QT_QPA_PLATFORM "$@" \
        timeout 20 "$E2E_EXE" >"$E2E_DIR/$name.out" 2>"$E2E_DIR/$name.err"
    echo $?
}

check() {
    local name=$1 status=$2
    e2e_expect_eq "$name: exit status" "$status" 1
    e2e_expect_eq "$name: one line on stderr" "$(wc -l <"$E2E_DIR/$name.err")" 1
    e2e_expect_true "$name: the line says why" grep -q '^Kestrun cannot start: ' "$E2E_DIR/$name.err"
    e2e_expect_eq "$name: nothing on stdout" "$(wc -c <"$E2E_DIR/$name.out")" 0
    e2e_log "$name: $(cat "$E2E_DIR/$name.err")"
}

check bare "$(run bare)"
e2e_expect_true "bare: names both displays" grep -q 'DISPLAY is not set; no Wayland compositor' \
    "$E2E_DIR/bare.err"
# A display number nothing listens on: far above those the tests' servers take.
dead=$((5000 + RANDOM % 1000))
while [ -e "/tmp/.X11-unix/X$dead" ] || [ -e "/tmp/.X$dead-lock" ]; do dead=$((dead + 1)); done
check gone "$(run gone DISPLAY=:$dead WAYLAND_DISPLAY=kestrun-none)"
e2e_expect_true "gone: names the display" grep -q "\":$dead\" cannot be opened" "$E2E_DIR/gone.err"
check asked-x11 "$(run asked-x11 QT_QPA_PLATFORM=xcb)"
check asked-wayland "$(run asked-wayland QT_QPA_PLATFORM=wayland)"
e2e_expect_true "no settings file written" test ! -e "$E2E_INI"
e2e_finish
