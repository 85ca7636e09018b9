#!/usr/bin/python3
"""A GTK 3 window at (0, 0) with one 400 x 50 drag source per row, offering what GTK programs
offer for each kind of drag, with both copy and move allowed (as a file manager does):

  row 0 (y 0-49)     text    the text targets (UTF8_STRING, STRING, TEXT, text/plain;charset=utf-8, ...)
  row 1 (y 50-99)    html    text/html (UTF-8) and the text targets
  row 2 (y 100-149)  link    text/uri-list, text/x-moz-url (UTF-16), _NETSCAPE_URL and the text targets
  row 3 (y 150-199)  files   text/uri-list with file: URLs of the paths given on the command line
  row 4 (y 200-249)  nothing a private target no drop site knows

Prints "ready" once shown, then for every drag "end KIND ACTION" (the action the drop site
chose: copy, move, link or none) or "failed KIND RESULT".

gtk_drag_source.py TEXT HTML LINK LINK_TITLE [FILE...]
"""
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

text, html, link, link_title = sys.argv[1:5]
files = sys.argv[5:]


def say(line):
    print(line, flush=True)


def utf16(value):
    return value.encode("utf-16-le")


def text_targets(entries):
    targets = Gtk.TargetList.new([Gtk.TargetEntry.new(mime, 0, info) for mime, info in entries])
    targets.add_text_targets(100)
    return targets


def provide(kind):
    def on_get(_widget, _context, data, info, _time):
        target = data.get_target().name()
        if info == 100:
            data.set_text(link if kind == "link" else text, -1)
        elif target == "text/html":
            data.set(data.get_target(), 8, html.encode("utf-8"))
        elif target == "text/uri-list":
            data.set_uris([link] if kind == "link" else [GLib.filename_to_uri(f) for f in files])
        elif target == "text/x-moz-url":
            data.set(data.get_target(), 8, utf16(link + "\n" + link_title))
        elif target == "_NETSCAPE_URL":
            data.set(data.get_target(), 8, (link + "\n" + link_title).encode("utf-8"))
        else:
            data.set(data.get_target(), 8, b"nothing")

    return on_get


ACTIONS = {Gdk.DragAction.COPY: "copy", Gdk.DragAction.MOVE: "move", Gdk.DragAction.LINK: "link"}

sources = [
    ("text", text_targets([])),
    ("html", text_targets([("text/html", 1)])),
    ("link", text_targets([("text/uri-list", 2), ("text/x-moz-url", 3), ("_NETSCAPE_URL", 4)])),
    ("files", Gtk.TargetList.new([Gtk.TargetEntry.new("text/uri-list", 0, 2)])),
    ("nothing", Gtk.TargetList.new([Gtk.TargetEntry.new("application/x-dropbasket-nothing", 0, 5)])),
]

window = Gtk.Window(title="gtk drag source")
window.set_default_size(400, 50 * len(sources))
window.move(0, 0)
column = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=0)
window.add(column)
for kind, targets in sources:
    box = Gtk.EventBox()
    box.set_size_request(400, 50)
    box.add(Gtk.Label(label=kind))
    box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY | Gdk.DragAction.MOVE)
    box.drag_source_set_target_list(targets)
    box.connect("drag-data-get", provide(kind))
    box.connect("drag-failed", lambda _w, _c, result, k=kind: say(f"failed {k} {result.value_nick}") or False)
    box.connect("drag-end", lambda _w, context, k=kind: say(
        f"end {k} {ACTIONS.get(context.get_selected_action(), 'none')}"))
    column.pack_start(box, False, False, 0)

window.connect("destroy", Gtk.main_quit)
window.show_all()
GLib.timeout_add(300, lambda: say("ready") or False)
Gtk.main()
