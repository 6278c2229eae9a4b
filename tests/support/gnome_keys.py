#!/usr/bin/python3
# Presses a combination of keys on a GNOME Shell session through Mutter's remote desktop D-Bus
# API (as a remote desktop client would): each argument is a keysym in hex, pressed in order and
# released in reverse. The session lives as long as this process's bus connection.
import sys

from gi.repository import Gio, GLib

bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)


def call(path, interface, method, parameters=None, reply=None):
    return bus.call_sync("org.gnome.Mutter.RemoteDesktop", path, interface, method, parameters,
                         GLib.VariantType(reply) if reply else None, Gio.DBusCallFlags.NONE, 5000, None)


session = call("/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop", "CreateSession",
               reply="(o)").unpack()[0]
interface = "org.gnome.Mutter.RemoteDesktop.Session"
call(session, interface, "Start")
keysyms = [int(argument, 16) for argument in sys.argv[1:]]
for keysym in keysyms:
    call(session, interface, "NotifyKeyboardKeysym", GLib.Variant("(ub)", (keysym, True)))
for keysym in reversed(keysyms):
    call(session, interface, "NotifyKeyboardKeysym", GLib.Variant("(ub)", (keysym, False)))
call(session, interface, "Stop")
