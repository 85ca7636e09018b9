#!/usr/bin/python3
"""cell_at.py PID TEXT: prints "X Y", the screen centre of the shown list cell of PID whose text is
TEXT, as its accessibility interface tells it; exits 1 when it shows none. A cell of a flat list
wins over one of a folder tree beside it. Needs the accessibility bus on the session bus, and
the program started after it."""
import sys

import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi


def cells(node, depth=0):
    if node is None or depth > 40:
        return
    try:
        role = node.get_role_name()
        if role == "table cell" or role == "tree item" or role == "list item":
            yield node
        count = node.get_child_count()
    except Exception:  # gone while looked at
        return
    for i in range(count):
        yield from cells(node.get_child_at_index(i), depth + 1)


def holder_role(cell):
    # A cell may be part of a composite one (a picture and a text): the list is further up.
    node = cell.get_parent()
    while node is not None and node.get_role_name() in ("table cell", "tree item", "list item"):
        node = node.get_parent()
    return node.get_role_name() if node is not None else ""


def main(pid, text):
    desktop = Atspi.get_desktop(0)
    found = []
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None or app.get_process_id() != pid:
            continue
        for cell in cells(app):
            try:
                if cell.get_name() != text:
                    continue
                box = Atspi.Component.get_extents(cell, Atspi.CoordType.SCREEN)
                in_tree = holder_role(cell) == "tree table"
            except Exception:
                continue
            if box.width > 0 and box.height > 0:
                found.append((in_tree, box.x + box.width // 2, box.y + box.height // 2))
    if not found:
        return 1
    _, x, y = min(found)
    print(x, y)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(int(sys.argv[1]), sys.argv[2]))
