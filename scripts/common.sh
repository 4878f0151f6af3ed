# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by scripts/run and scripts/test: install what is missing, configure, build.
# Sourced, not run.

KESTRUN_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Debian packages, by what needs them.
KESTRUN_BUILD_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev libsdl2-dev libsndfile1-dev libsimpleini-dev
                        libgtest-dev libgmock-dev libbenchmark-dev libxcb1-dev libxcb-xinput-dev
                        # the logout test's own session manager
                        libsm-dev libice-dev)
# The offscreen widget tests need fonts; the end-to-end tests need a display, a window
# manager, a notification area and a way to drive them.
KESTRUN_TEST_PACKAGES=(fonts-dejavu-core qt6-wayland xvfb xauth openbox trayer xdotool x11-utils x11-xserver-utils
                       faketime dbus-daemon procps
                       # what a screen reader reads through: the accessibility bus and its Python client
                       at-spi2-core python3-pyatspi dbus-bin
                       # the pixels of a window (focus cues)
                       imagemagick
                       # an autostart entry started as a desktop session starts it (gio launch)
                       libglib2.0-bin)
# The desktop matrix (scripts/test --desktops): a session bus, xfce4-panel, xfce4-session and xfwm4,
# the sway, mutter and KWin compositors and GNOME Shell with Xwayland, PipeWire, and the
# tests' notification server.
KESTRUN_DESKTOP_PACKAGES=(dbus xfce4-panel xfconf xfce4-session xfwm4 sway xwayland mutter pipewire pipewire-bin
                          wireplumber python3 python3-dbus python3-gi imagemagick
                          # a window put full screen over the alarm box
                          wmctrl
                          # GNOME Shell with its own notification server (gjs runs that server), KWin
                          gnome-shell gjs kwin-wayland
                          # a launcher's Wayland client, built by the test, that asks for an activation token
                          gcc libwayland-dev wayland-protocols
                          # XFCE's notification server (its windows read through the accessibility bus)
                          xfce4-notifyd
                          # a notification server users run with KWin and sway
                          dunst)
# qt6-wayland: a Wayland session without XWayland.
KESTRUN_RUN_PACKAGES=(fonts-dejavu-core qt6-wayland)
KESTRUN_FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# The Debian package (scripts/package, and the end-to-end test that installs it): CPack's
# dependency list needs dpkg-shlibdeps and file; lintian checks the result, appstreamcli the
# metainfo, desktop-file-validate the launcher; dpkg-buildflags gives the hardening flags.
KESTRUN_PACKAGE_PACKAGES=(dpkg-dev file lintian appstream desktop-file-utils binutils)

die() {
    echo "error: $*" >&2
    exit 1
}

# Installs the given Debian packages that are not installed yet.
ensure_packages() {
    local missing=() p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
            sudo=(sudo)
        else
            echo "Kestrun needs these Debian packages, and installing them needs root:" >&2
            echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
            exit 1
        fi
    fi
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    # Another install on the machine holds the package lock for a while: wait for it.
    local wait=(-o DPkg::Lock::Timeout=600)
    "${sudo[@]}" apt-get "${wait[@]}" update -q || die "apt-get update failed"
    "${sudo[@]}" apt-get "${wait[@]}" install -y -q --no-install-recommends "${missing[@]}" ||
        die "apt-get install failed"
}

# Configures (once) and builds a preset. KESTRUN_JOBS caps the parallel compile jobs
# (default: one per core).
build_preset() {
    local preset=$1
    cd "$KESTRUN_ROOT" || die "cannot enter $KESTRUN_ROOT"
    # Configured every time: a build folder made before a preset gained a setting gets it.
    cmake --preset "$preset" >/dev/null || die "configuring the '$preset' preset failed"
    cmake --build --preset "$preset" -j "${KESTRUN_JOBS:-$(nproc)}" || die "building the '$preset' preset failed"
}
