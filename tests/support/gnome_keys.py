#!/usr/bin/python3
# Presses a combination of keys on a GNOME Shell session through Mutter's remote desktop D-Bus
# API (as a remote desktop client would): each argument is a keysym in hex, pressed in order and
# released in reverse. The session lives as long as this process's bus connection.
#   gnome_keys.py ffeb ffe1 31      Super+Shift+1, once
#   gnome_keys.py --fifo PATH       each line written to the named pipe PATH is such a combination,
#                                   pressed as soon as it is read (one session for all: a bench
#                                   times the press, not the session's start)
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


def press(keysyms):
    for keysym in keysyms:
        call(session, interface, "NotifyKeyboardKeysym", GLib.Variant("(ub)", (keysym, True)))
    for keysym in reversed(keysyms):
        call(session, interface, "NotifyKeyboardKeysym", GLib.Variant("(ub)", (keysym, False)))


if sys.argv[1:2] == ["--fifo"]:
    print("ready", flush=True)
    while True:
        with open(sys.argv[2]) as pipe:
            for line in pipe:
                if line.strip() == "quit":
                    call(session, interface, "Stop")
                    sys.exit(0)
                press([int(word, 16) for word in line.split()])
else:
    press([int(argument, 16) for argument in sys.argv[1:]])
call(session, interface, "Stop")
