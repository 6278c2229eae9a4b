#!/usr/bin/python3
# Stands in for GNOME Shell with an extension of another version of ours loaded: owns
# org.gnome.Shell on the session bus and serves our extension's object, whose Version answers the
# number given as the first argument ("refuse": every call is refused, as for another program).
# Its Extensions interface knows no extension, as GNOME Shell before a login that would load a
# newly installed one.
import sys

from gi.repository import Gio, GLib

XML = """<node><interface name="org.layoutvantrel.GnomeShell">
<method name="Version"><arg type="u" direction="out"/><arg type="s" direction="out"/></method>
<method name="Request"><arg type="s" direction="in"/><arg type="s" direction="out"/></method>
</interface></node>"""
EXTENSIONS_XML = """<node><interface name="org.gnome.Shell.Extensions">
<method name="GetExtensionInfo"><arg type="s" direction="in"/><arg type="a{sv}" direction="out"/></method>
<method name="EnableExtension"><arg type="s" direction="in"/><arg type="b" direction="out"/></method>
</interface></node>"""
answer = sys.argv[1]


def called(connection, sender, path, interface, method, parameters, invocation):
    if answer == "refuse":
        invocation.return_dbus_error("org.freedesktop.DBus.Error.AccessDenied", "not one of ours")
    elif method == "Version":
        invocation.return_value(GLib.Variant("(us)", (int(answer), "43.9")))
    else:
        invocation.return_value(GLib.Variant("(s)", ('{"windows":[]}',)))


def extensions_called(connection, sender, path, interface, method, parameters, invocation):
    if method == "GetExtensionInfo":
        invocation.return_value(GLib.Variant("(a{sv})", ({},)))
    else:
        invocation.return_value(GLib.Variant("(b)", (False,)))


def acquired(connection, name):
    print("ready", flush=True)


def bus_acquired(connection, name):
    info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
    connection.register_object("/org/layoutvantrel/GnomeShell", info, called, None, None)
    extensions = Gio.DBusNodeInfo.new_for_xml(EXTENSIONS_XML).interfaces[0]
    connection.register_object("/org/gnome/Shell", extensions, extensions_called, None, None)


Gio.bus_own_name(Gio.BusType.SESSION, "org.gnome.Shell", Gio.BusNameOwnerFlags.NONE, bus_acquired, acquired, None)
GLib.MainLoop().run()
