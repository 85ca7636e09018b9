#!/usr/bin/python3
"""A GTK 3 window at (0, 0), 400 x 50, dragging the bytes of one file per offered type, as a
browser drags a picture or a page selection. Prints "ready" once shown, "asked TARGET" each time
the drop side asks for the data, "failed RESULT" when the drag failed, "drop accepted" or "drop refused" as the drop side
answered the drop, and "end ACTION" when a drag ends. With --stall=SECONDS it lets each ask wait that long before it
answers, as a busy program does (it answers nothing else meanwhile).

offer_drag_source.py [--stall=SECONDS] TYPE=FILE...   (e.g. image/png=picture.png text/plain=words.txt)
"""
import sys
import time

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

offers = {}
stall = 0.0
arguments = sys.argv[1:]
if arguments and arguments[0].startswith("--stall="):
    stall = float(arguments.pop(0).partition("=")[2])
for argument in arguments:
    target, _, path = argument.partition("=")
    with open(path, "rb") as f:
        offers[target] = f.read()


def say(line):
    print(line, flush=True)


def on_get(_widget, _context, data, _info, _time):
    target = data.get_target().name()
    say(f"asked {target}")
    time.sleep(stall)
    data.set(data.get_target(), 8, offers[target])


window = Gtk.Window(title="offer drag source")
window.set_default_size(400, 50)
window.move(0, 0)
box = Gtk.EventBox()
box.set_size_request(400, 50)
box.add(Gtk.Label(label=" ".join(offers)))
box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK,
                    [Gtk.TargetEntry.new(target, 0, i) for i, target in enumerate(offers)], Gdk.DragAction.COPY)
box.connect("drag-data-get", on_get)
box.connect("drag-failed", lambda _w, _c, result: say(f"failed {result.value_nick}") or False)


def on_end(_widget, context):
    say("drop accepted" if Gdk.drag_drop_succeeded(context) else "drop refused")
    say(f"end {context.get_selected_action().value_nicks}")


box.connect("drag-end", on_end)
window.add(box)
window.connect("destroy", Gtk.main_quit)
window.show_all()
GLib.timeout_add(300, lambda: say("ready") or False)
Gtk.main()
