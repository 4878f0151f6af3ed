#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# A StatusNotifierItem's menu as a host reads it over com.canonical.dbusmenu.
#   dbusmenu.py SERVICE PATH layout        one "LABEL<TAB>enabled|disabled<TAB>visible|hidden<TAB>TOGGLE" a line
#   dbusmenu.py SERVICE PATH click LABEL   AboutToShow, then the "clicked" event on that item
# The host asks AboutToShow before it shows the menu, as the layout command does too.
import sys
import time

import dbus

MENU = "com.canonical.dbusmenu"


def items(layout):
    """The top level's children: (id, properties)."""
    _, _, children = layout
    for child in children:
        ident, props, _ = child
        yield int(ident), {str(k): v for k, v in props.items()}


def main():
    service, item_path, command = sys.argv[1:4]
    bus = dbus.SessionBus()
    sni = bus.get_object(service, item_path)
    menu_path = sni.Get("org.kde.StatusNotifierItem", "Menu", dbus_interface="org.freedesktop.DBus.Properties")
    menu = dbus.Interface(bus.get_object(service, menu_path), MENU)
    menu.AboutToShow(0)
    # Properties changed by the program's aboutToShow arrive with the next layout read.
    time.sleep(0.2)
    _, layout = menu.GetLayout(0, -1, dbus.Array([], signature="s"))
    if command == "layout":
        for _, props in items(layout):
            if props.get("type") == "separator":
                print("-")
                continue
            print("\t".join([str(props.get("label", "")),
                             "enabled" if props.get("enabled", True) else "disabled",
                             "visible" if props.get("visible", True) else "hidden",
                             str(props.get("toggle-state", ""))]))
        return 0
    if command == "click":
        for ident, props in items(layout):
            if str(props.get("label", "")) == sys.argv[4]:
                menu.Event(ident, "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0))
                return 0
        print("no item " + sys.argv[4], file=sys.stderr)
        return 1
    return 2


if __name__ == "__main__":
    sys.exit(main())
