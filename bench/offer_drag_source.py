#!/usr/bin/python3
"""A GTK 3 window at (0, 0), 400 x 50, dragging the bytes of one file per offered type, as a
browser drags a picture or a page selection. Prints "ready" once shown, "asked TARGET" each time
the drop side asks for the data, and "end ACTION" when a drag ends.

offer_drag_source.py TYPE=FILE...      (e.g. image/png=picture.png text/plain=words.txt)
"""
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

offers = {}
for argument in sys.argv[1:]:
    target, _, path = argument.partition("=")
    with open(path, "rb") as f:
        offers[target] = f.read()


def say(line):
    print(line, flush=True)


def on_get(_widget, _context, data, _info, _time):
    target = data.get_target().name()
    say(f"asked {target}")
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
box.connect("drag-end", lambda _w, context: say(f"end {context.get_selected_action().value_nicks}"))
window.add(box)
window.connect("destroy", Gtk.main_quit)
window.show_all()
GLib.timeout_add(300, lambda: say("ready") or False)
Gtk.main()
