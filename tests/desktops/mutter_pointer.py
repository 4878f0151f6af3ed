#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Drives mutter's pointer through its remote-desktop interface on the session bus, since
# X test input reaches no window on its Xwayland. Each argument is one step:
#   move X Y     the pointer to a screen position
#   down / up    the left button
#   sleep S      waits S seconds
# With --from-corner W H first, the pointer starts from the bottom right corner of the
# W x H screen instead of the top left one, where GNOME Shell's hot corner opens its
# overview; its arrival is not checked then (over the shell's own parts no X window
# tells where it is), the session is given a moment instead.
import os
import subprocess
import sys
import time

import dbus

BUTTON_LEFT = 0x110  # BTN_LEFT


def pointer_at():
    """The pointer's place as the X server knows it (over an X window), or None."""
    try:
        out = subprocess.run(["xdotool", "getmouselocation", "--shell"], capture_output=True, text=True,
                             timeout=5).stdout
    except (OSError, subprocess.TimeoutExpired):
        return None
    v = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
    try:
        return int(v["X"]), int(v["Y"])
    except (KeyError, ValueError):
        return None


def arrive(session, x, y):
    """Under load the session's first motions can go before its virtual pointer is there:
    with DISPLAY set (the first target over an X window), waits until the pointer is at
    the target, parking it and moving it there again while it is not."""
    if not os.environ.get("DISPLAY"):
        return
    for _ in range(20):
        for _ in range(5):
            if pointer_at() == (int(x), int(y)):
                return
            time.sleep(0.1)
        session.NotifyPointerMotionRelative(-100000.0, -100000.0)
        session.NotifyPointerMotionRelative(x, y)
    sys.exit(f"mutter_pointer.py: the pointer never reached {x:.0f},{y:.0f} (at {pointer_at()})")


def main():
    bus = dbus.SessionBus()
    rd = dbus.Interface(bus.get_object("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop"),
                        "org.gnome.Mutter.RemoteDesktop")
    path = rd.CreateSession()
    session = dbus.Interface(bus.get_object("org.gnome.Mutter.RemoteDesktop", path),
                             "org.gnome.Mutter.RemoteDesktop.Session")
    session.Start()
    try:
        steps = sys.argv[1:]
        # Without a screen-cast stream only relative motion is offered: park the pointer in
        # a corner, where the screen's edges stop it, and count from there.
        if steps[:1] == ["--from-corner"]:
            at = (float(steps[1]) - 1, float(steps[2]) - 1)
            steps = steps[3:]
            time.sleep(0.3)
            session.NotifyPointerMotionRelative(100000.0, 100000.0)
            first = False
        else:
            session.NotifyPointerMotionRelative(-100000.0, -100000.0)
            at = (0.0, 0.0)
            first = True
        while steps:
            step = steps.pop(0)
            if step == "move":
                x, y = float(steps.pop(0)), float(steps.pop(0))
                session.NotifyPointerMotionRelative(x - at[0], y - at[1])
                at = (x, y)
                if first:
                    first = False
                    arrive(session, x, y)
            elif step in ("down", "up"):
                session.NotifyPointerButton(BUTTON_LEFT, step == "down")
            elif step == "sleep":
                time.sleep(float(steps.pop(0)))
            else:
                sys.exit(f"mutter_pointer.py: unknown step {step}")
            time.sleep(0.05)
    finally:
        session.Stop()


if __name__ == "__main__":
    main()
