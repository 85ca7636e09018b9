#!/usr/bin/python3
"""The texts of a program's menus, as its accessibility interface tells them.

menu_texts.py listen PID
    Prints "ready", then, each time an item of a menu of PID not told before takes the focus,
    that menu's items on one line, tab-separated. Runs until killed. Needs the accessibility
    bus on the session bus, and the program started after it with accessibility on.
menu_texts.py compare TS CHINESE ENGLISH
    Exits 0 when each menu told in ENGLISH holds, item by item, the translation TS gives for
    the Chinese text in the same place of CHINESE (an item TS does not translate, such as a
    target's name, must be the same in both), and the first menu has translated items.
"""
import sys
import xml.etree.ElementTree as ElementTree


def listen(pid):
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi

    told = set()

    def on_focus(event):
        try:
            item = event.source
            if event.detail1 != 1 or item.get_process_id() != pid or "menu item" not in item.get_role_name():
                return
            menu = item.get_parent()
            items = [menu.get_child_at_index(i) for i in range(menu.get_child_count())]
            names = [child.get_name() for child in items if child and "menu item" in child.get_role_name()]
        except Exception:  # an item gone while it was looked at
            return
        line = "\t".join(names)
        if line not in told:
            told.add(line)
            print(line, flush=True)

    listener = Atspi.EventListener.new(on_focus)
    listener.register("object:state-changed:focused")
    print("ready", flush=True)
    Atspi.event_main()


def without_mnemonic(text):
    # As the accessible names show them: "&&" is a "&", a lone "&" marks the key.
    return text.replace("&&", "\0").replace("&", "").replace("\0", "&")


def translations(ts):
    found = {}
    for message in ElementTree.parse(ts).getroot().iter("message"):
        source, translation = message.findtext("source"), message.findtext("translation")
        if source and translation:
            found.setdefault(without_mnemonic(source), set()).add(without_mnemonic(translation))
    return found


def menus(path):
    with open(path, encoding="utf-8") as lines:
        return [line.rstrip("\n").split("\t") for line in lines if line.strip() and line.strip() != "ready"]


def compare(ts, chinese_file, english_file):
    english_of = translations(ts)
    chinese, english = menus(chinese_file), menus(english_file)
    ok = len(chinese) == len(english) and len(chinese) > 0
    if not ok:
        print(f"{len(chinese)} Chinese menu(s) told, {len(english)} English")
    translated = 0
    for number, (zh, en) in enumerate(zip(chinese, english)):
        if len(zh) != len(en):
            print(f"menu {number}: {len(zh)} items in Chinese, {len(en)} in English")
            ok = False
        for z, e in zip(zh, en):
            wanted = english_of.get(z, {z})
            if e not in wanted:
                print(f"menu {number}: {e!r} in English where {z!r} is {' or '.join(map(repr, wanted))}")
                ok = False
            elif z in english_of:
                translated += number == 0
    if translated < 3:
        print(f"only {translated} item(s) of the first menu have translations: not the basket's menu?")
        ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    if sys.argv[1:2] == ["listen"] and len(sys.argv) == 3:
        listen(int(sys.argv[2]))
    elif sys.argv[1:2] == ["compare"] and len(sys.argv) == 5:
        sys.exit(compare(*sys.argv[2:]))
    else:
        sys.exit(__doc__)
