#!/usr/bin/env python3
# A GTK 3 window titled "entry" holding one text entry at (100, 100); whenever its text changes,
# the whole text is written to the file given.
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402

out = sys.argv[1]
window = Gtk.Window(title="entry")
window.move(100, 100)
window.set_default_size(400, 80)
entry = Gtk.Entry()


def changed(widget):
    with open(out, "w", encoding="utf-8") as f:
        f.write(widget.get_text())


entry.connect("changed", changed)
window.add(entry)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
