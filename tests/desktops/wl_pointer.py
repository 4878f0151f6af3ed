#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# A pointer for a headless wlroots compositor (sway), which has no input device of its
# own: a virtual pointer (wlr-virtual-pointer-unstable-v1) spoken straight over the
# Wayland socket, no bindings needed. Steps, one an argument group:
#   move X Y     the pointer to a place on the 1280x1024 output
#   down / up    the left button
#   sleep S      waits S seconds
import os
import socket
import struct
import sys
import time

EXTENT = (1280, 1024)
BTN_LEFT = 0x110


class Wayland:
    def __init__(self):
        path = os.path.join(os.environ["XDG_RUNTIME_DIR"], os.environ["WAYLAND_DISPLAY"])
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.next_id = 2
        self.buf = b""
        self.globals = {}

    def new_id(self):
        oid, self.next_id = self.next_id, self.next_id + 1
        return oid

    def send(self, oid, opcode, payload=b""):
        self.sock.sendall(struct.pack("<II", oid, ((8 + len(payload)) << 16) | opcode) + payload)

    @staticmethod
    def string(text):
        data = text.encode() + b"\0"
        return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)

    def roundtrip(self, on_event=None):
        callback = self.new_id()
        self.send(1, 0, struct.pack("<I", callback))  # wl_display.sync
        while True:
            while len(self.buf) < 8:
                chunk = self.sock.recv(4096)
                if not chunk:
                    sys.exit("wl_pointer.py: the compositor hung up")
                self.buf += chunk
            oid, word = struct.unpack("<II", self.buf[:8])
            size, opcode = word >> 16, word & 0xFFFF
            while len(self.buf) < size:
                self.buf += self.sock.recv(4096)
            body, self.buf = self.buf[8:size], self.buf[size:]
            if oid == 1 and opcode == 0:  # wl_display.error
                obj, code, n = struct.unpack("<III", body[:12])
                sys.exit(f"wl_pointer.py: protocol error on {obj} ({code}): {body[12:12 + n - 1].decode()}")
            if oid == callback and opcode == 0:
                return
            if on_event:
                on_event(oid, opcode, body)

    def bind(self, registry, interface, version):
        name = self.globals.get(interface)
        if name is None:
            sys.exit(f"wl_pointer.py: the compositor has no {interface}")
        oid = self.new_id()
        self.send(registry, 0, struct.pack("<I", name) + self.string(interface) + struct.pack("<II", version, oid))
        return oid


def main():
    wl = Wayland()
    registry = wl.new_id()
    wl.send(1, 1, struct.pack("<I", registry))  # wl_display.get_registry

    def on_global(oid, opcode, body):
        if oid == registry and opcode == 0:
            name, n = struct.unpack("<II", body[:8])
            wl.globals[body[8:8 + n - 1].decode()] = name

    wl.roundtrip(on_global)
    seat = wl.bind(registry, "wl_seat", 1)
    manager = wl.bind(registry, "zwlr_virtual_pointer_manager_v1", 1)
    pointer = wl.new_id()
    wl.send(manager, 0, struct.pack("<II", seat, pointer))  # create_virtual_pointer
    wl.roundtrip()
    # Clients learn of the new pointer through the seat: give them a moment.
    time.sleep(0.5)

    def now():
        return int(time.monotonic() * 1000) & 0xFFFFFFFF

    steps = sys.argv[1:]
    while steps:
        step = steps.pop(0)
        if step == "move":
            x, y = int(steps.pop(0)), int(steps.pop(0))
            wl.send(pointer, 1, struct.pack("<IIIII", now(), x, y, *EXTENT))  # motion_absolute
        elif step in ("down", "up"):
            wl.send(pointer, 2, struct.pack("<III", now(), BTN_LEFT, 1 if step == "down" else 0))  # button
        elif step == "sleep":
            time.sleep(float(steps.pop(0)))
            continue
        else:
            sys.exit(f"wl_pointer.py: unknown step {step}")
        wl.send(pointer, 4, struct.pack("<I", now()))  # frame
        wl.roundtrip()
        time.sleep(0.05)
    wl.send(pointer, 8)  # destroy
    wl.roundtrip()


if __name__ == "__main__":
    main()
