#!/usr/bin/python3
"""The texts a program's windows tell through its accessibility interface: one line per object,
its name, then its description (a widget's tooltip), tab-separated, for every object of every
window of PID. Needs the accessibility bus on the session bus, and the program started after it
with accessibility on.

accessible_texts.py PID
"""
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def walk(node, depth=0):
    if node is None or depth > 30:
        return
    try:
        name, description = node.get_name() or "", node.get_description() or ""
        count = node.get_child_count()
    except Exception:  # gone while looked at
        return
    if name or description:
        print(f"{name}\t{description}")
    for i in range(count):
        try:
            walk(node.get_child_at_index(i), depth + 1)
        except Exception:
            pass


pid = int(sys.argv[1])
desktop = Atspi.get_desktop(0)
for i in range(desktop.get_child_count()):
    app = desktop.get_child_at_index(i)
    try:
        if app is not None and app.get_process_id() == pid:
            walk(app)
    except Exception:
        pass
