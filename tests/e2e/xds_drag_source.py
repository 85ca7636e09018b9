#!/usr/bin/python3
"""A GTK 3 window at (0, 0), 400 x 50, whose drag offers only X direct save of "m.txt": it
answers "S" to the drop site and never writes anything, as a stuck archive manager would.
Prints "ready" once shown, then "end" for every drag."""
import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

DIRECT_SAVE = Gdk.Atom.intern("XdndDirectSave0", False)


def on_begin(_widget, context):
    Gdk.property_change(context.get_source_window(), DIRECT_SAVE, Gdk.Atom.intern("text/plain", False), 8,
                        Gdk.PropMode.REPLACE, b"m.txt", 5)


def on_get(_widget, _context, data, _info, _time):
    data.set(data.get_target(), 8, b"S")


window = Gtk.Window(title="xds drag source")
window.set_default_size(400, 50)
window.move(0, 0)
box = Gtk.EventBox()
box.set_size_request(400, 50)
box.add(Gtk.Label(label="member"))
box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [Gtk.TargetEntry.new("XdndDirectSave0", 0, 0)], Gdk.DragAction.COPY)
box.connect("drag-begin", on_begin)
box.connect("drag-data-get", on_get)
box.connect("drag-end", lambda *_: print("end", flush=True))
window.add(box)
window.connect("destroy", Gtk.main_quit)
window.show_all()
print("ready", flush=True)
Gtk.main()
