#!/usr/bin/python3
# Drives mutter's pointer through its remote-desktop interface on the session bus, since
# X test input reaches no window on its Xwayland. Each argument is one step:
#   move X Y     the pointer to a screen position
#   down / up    the left button
#   sleep S      waits S seconds
import sys
import time

import dbus

BUTTON_LEFT = 0x110  # BTN_LEFT


def main():
    bus = dbus.SessionBus()
    rd = dbus.Interface(bus.get_object("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop"),
                        "org.gnome.Mutter.RemoteDesktop")
    path = rd.CreateSession()
    session = dbus.Interface(bus.get_object("org.gnome.Mutter.RemoteDesktop", path),
                             "org.gnome.Mutter.RemoteDesktop.Session")
    session.Start()
    try:
        # Without a screen-cast stream only relative motion is offered: park the pointer in
        # the top left corner, where the screen's edge stops it, and count from there.
        session.NotifyPointerMotionRelative(-100000.0, -100000.0)
        at = (0.0, 0.0)
        steps = sys.argv[1:]
        while steps:
            step = steps.pop(0)
            if step == "move":
                x, y = float(steps.pop(0)), float(steps.pop(0))
                session.NotifyPointerMotionRelative(x - at[0], y - at[1])
                at = (x, y)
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
