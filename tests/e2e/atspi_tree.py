#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Reads what a screen reader sees of the running program over the AT-SPI bus.
#   atspi_tree.py rows PID          the event list's rows: "name focused selected", one a line
#   atspi_tree.py extents PID ROW   the row's place on the screen: "x y width height"
#   atspi_tree.py alert PID         the alert: "role", "name", "description", then its texts
# Each waits up to five seconds for what it looks for; exit status 1 when it never appears.
import sys
import time

import pyatspi


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def walk(node, depth=0):
    if node is None or depth > 30:
        return
    yield node
    try:
        count = node.childCount
    except Exception:
        return
    # A list's rows are walked too, but no list here is long.
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1)


def find(pid, match):
    app = application(pid)
    if app is None:
        return None
    for node in walk(app):
        try:
            if match(node):
                return node
        except Exception:
            continue
    return None


def wait_for(pid, match, limit=5.0):
    end = time.monotonic() + limit
    while True:
        node = find(pid, match)
        if node is not None or time.monotonic() > end:
            return node
        time.sleep(0.1)


def event_list(node):
    return node.getRole() == pyatspi.ROLE_LIST and node.name == "Events"


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def main():
    what, pid = sys.argv[1], int(sys.argv[2])
    if what in ("rows", "extents"):
        lst = wait_for(pid, event_list)
        if lst is None:
            return 1
        if what == "rows":
            for i in range(lst.childCount):
                row = lst.getChildAtIndex(i)
                states = row.getState()
                print(row.name, int(states.contains(pyatspi.STATE_FOCUSED)),
                      int(states.contains(pyatspi.STATE_SELECTED)), row.getRoleName().replace(" ", "-"))
        else:
            row = lst.getChildAtIndex(int(sys.argv[3]))
            box = row.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            print(box.x, box.y, box.width, box.height)
        return 0
    if what == "alert":
        alert = wait_for(pid, lambda n: n.getRole() == pyatspi.ROLE_ALERT and showing(n))
        if alert is None:
            return 1
        print(alert.getRoleName())
        print(alert.name)
        print(alert.description)
        for node in walk(alert):
            try:
                text = node.queryText()
            except NotImplementedError:
                continue
            if showing(node):
                print(text.getText(0, -1))
        return 0
    return 2


sys.exit(main())
