#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# What a notification server's windows show, read over the AT-SPI bus:
#   notifyd_windows.py PID
# one line a window on screen: its texts in order (summary, body), then each button as
# "NAME X Y WIDTH HEIGHT" (its place on the screen), tab-separated.
import sys

import pyatspi


def walk(node, depth=0):
    if node is None or depth > 20:
        return
    yield node
    for i in range(node.childCount):
        try:
            yield from walk(node.getChildAtIndex(i), depth + 1)
        except Exception:
            continue


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def main():
    pid = int(sys.argv[1])
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is None or app.get_process_id() != pid:
                continue
        except Exception:
            continue
        for window in app:
            if window is None or not showing(window):
                continue
            fields = []
            for node in walk(window):
                role = node.getRole()
                if role == pyatspi.ROLE_LABEL and showing(node):
                    fields.append(node.name)
                elif role == pyatspi.ROLE_PUSH_BUTTON and showing(node):
                    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                    fields.append(f"{node.name} {box.x} {box.y} {box.width} {box.height}")
            print("\t".join(fields))
    return 0


sys.exit(main())
