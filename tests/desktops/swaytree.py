#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Reads `swaymsg -t get_tree` output and prints each client window as
# "NAME<TAB>SHELL<TAB>X Y W H<TAB>PID<TAB>URGENT".
import json
import sys


def walk(node):
    if node.get("type") in ("con", "floating_con") and node.get("pid"):
        r = node["rect"]
        print("\t".join([str(node.get("name")), str(node.get("shell")),
                         f"{r['x']} {r['y']} {r['width']} {r['height']}", str(node["pid"]),
                         str(bool(node.get("urgent"))).lower()]))
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)


walk(json.load(sys.stdin))
