#!/usr/bin/python3
"""cell_at.py PID TEXT: prints "X Y", the screen centre of the shown list cell of PID whose text is
TEXT, as its accessibility interface tells it; exits 1 when it shows none. Needs the
accessibility bus on the session bus, and the program started after it."""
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


def main(pid, text):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None or app.get_process_id() != pid:
            continue
        for cell in cells(app):
            if cell.get_name() != text:
                continue
            box = cell.get_component_iface().get_extents(Atspi.CoordType.SCREEN)
            if box.width > 0 and box.height > 0:
                print(box.x + box.width // 2, box.y + box.height // 2)
                return 0
    return 1


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(int(sys.argv[1]), sys.argv[2]))
