#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# A tiny notification server for the tests: owns org.freedesktop.Notifications on the
# session bus and writes every call it gets as one JSON line to the file it is given.
#   notifyd.py LOG [markup] [actions]   with "markup" it says it reads markup in bodies, as
#   most do; with "actions" it takes actions, and org.kestrun.Test.Click(id, token) clicks a
#   notification as a user would: the activation token, the default action, then it closes;
#   org.kestrun.Test.Invoke(id, action) presses one of its buttons, then it closes.
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"
TEST = "org.kestrun.Test"
PATH = "/org/freedesktop/Notifications"


def plain(value):
    """dbus types as JSON values; byte arrays (images) only by their length."""
    if isinstance(value, dbus.Array) and value.signature == "y":
        return {"bytes": len(value)}
    if isinstance(value, (dbus.Array, dbus.Struct, list, tuple)):
        return [plain(v) for v in value]
    if isinstance(value, dbus.Dictionary):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (dbus.Boolean,)):
        return bool(value)
    if isinstance(value, (dbus.Byte, dbus.Int16, dbus.Int32, dbus.Int64, dbus.UInt16, dbus.UInt32, dbus.UInt64)):
        return int(value)
    if isinstance(value, dbus.Double):
        return float(value)
    return str(value)


class Server(dbus.service.Object):
    def __init__(self, bus, log, markup, actions):
        super().__init__(bus, PATH)
        self.log = log
        self.markup = markup
        self.actions = actions
        self.next_id = 1
        self.open = set()

    def write(self, record):
        self.log.write(json.dumps(record) + "\n")
        self.log.flush()

    @dbus.service.method(NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return (["body", "icon-static", "persistence"] + (["body-markup"] if self.markup else []) +
                (["actions"] if self.actions else []))

    @dbus.service.method(NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ["kestrun-test-notifyd", "kestrun", "1", "1.2"]

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u", sender_keyword="sender")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, timeout, sender=None):
        nid = int(replaces_id) or self.next_id
        if not replaces_id:
            self.next_id += 1
        self.open.add(nid)
        self.write({"call": "Notify", "id": nid, "app_name": str(app_name), "app_icon": str(app_icon),
                    "summary": str(summary), "body": str(body), "actions": plain(actions),
                    "hints": plain(hints), "timeout": int(timeout), "sender": str(sender)})
        return dbus.UInt32(nid)

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def CloseNotification(self, nid):
        self.write({"call": "CloseNotification", "id": int(nid)})
        if int(nid) in self.open:
            self.open.discard(int(nid))
            self.NotificationClosed(nid, dbus.UInt32(3))

    @dbus.service.signal(NAME, signature="uu")
    def NotificationClosed(self, nid, reason):
        pass

    @dbus.service.signal(NAME, signature="us")
    def ActivationToken(self, nid, token):
        pass

    @dbus.service.signal(NAME, signature="us")
    def ActionInvoked(self, nid, action):
        pass

    @dbus.service.method(TEST, in_signature="us", out_signature="")
    def Click(self, nid, token):
        self.write({"call": "Click", "id": int(nid), "token": str(token)})
        if token:
            self.ActivationToken(nid, token)
        self.ActionInvoked(nid, "default")
        if int(nid) in self.open:
            self.open.discard(int(nid))
            self.NotificationClosed(nid, dbus.UInt32(2))

    @dbus.service.method(TEST, in_signature="us", out_signature="")
    def Invoke(self, nid, action):
        self.write({"call": "Invoke", "id": int(nid), "action": str(action)})
        self.ActionInvoked(nid, action)
        if int(nid) in self.open:
            self.open.discard(int(nid))
            self.NotificationClosed(nid, dbus.UInt32(2))


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    log = open(sys.argv[1], "a", encoding="utf-8")
    server = Server(bus, log, "markup" in sys.argv[2:], "actions" in sys.argv[2:])
    # Hold the name only once the object is there to answer.
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    server.write({"call": "ready"})
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 15, loop.quit)
    loop.run()
    del name


if __name__ == "__main__":
    main()
