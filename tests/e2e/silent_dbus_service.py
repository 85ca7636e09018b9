#!/usr/bin/python3
"""A D-Bus service on the session bus that takes calls and never answers them, standing in for a
program that hangs: Ark's extraction service or the desktop portal's file transfer.

silent_dbus_service.py ark NAME        owns NAME with /DndExtract/1 (org.kde.ark.DndExtract)
silent_dbus_service.py portal          owns org.freedesktop.portal.Documents

Prints "ready" once the name is owned, then "called METHOD ARGS" for each call.
"""
import sys

from gi.repository import Gio, GLib

kind = sys.argv[1]
if kind == "ark":
    name, path = sys.argv[2], "/DndExtract/1"
    xml = """<node><interface name="org.kde.ark.DndExtract">
      <method name="extractSelectedFilesTo"><arg type="s" direction="in"/></method>
    </interface></node>"""
else:
    name, path = "org.freedesktop.portal.Documents", "/org/freedesktop/portal/documents"
    xml = """<node><interface name="org.freedesktop.portal.FileTransfer">
      <method name="RetrieveFiles"><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/>
        <arg type="as" direction="out"/></method>
    </interface></node>"""

held = []  # the calls, never answered


def on_call(_connection, _sender, _path, _interface, method, parameters, invocation):
    held.append(invocation)
    print("called", method, parameters.unpack()[0], flush=True)


def on_bus(connection, _name):
    connection.register_object(path, Gio.DBusNodeInfo.new_for_xml(xml).interfaces[0], on_call, None, None)


Gio.bus_own_name(Gio.BusType.SESSION, name, Gio.BusNameOwnerFlags.NONE, on_bus,
                 lambda *_: print("ready", flush=True), lambda *_: sys.exit("the name is taken"))
GLib.MainLoop().run()
