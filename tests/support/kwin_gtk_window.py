#!/usr/bin/python3
# A GTK 3 test window for the KWin tests: title, size and, optionally, the application id (the
# program's name: the Wayland app id and the X class) from the arguments; SIGUSR1 maximises
# it, SIGUSR2 minimises it, SIGHUP makes it fullscreen (what a user does, through the client).
import signal
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

if len(sys.argv) > 4:
    GLib.set_prgname(sys.argv[4])
window = Gtk.Window(title=sys.argv[1])
window.set_default_size(int(sys.argv[2]), int(sys.argv[3]))
window.connect("destroy", Gtk.main_quit)
for number, action in ((signal.SIGUSR1, window.maximize), (signal.SIGUSR2, window.iconify),
                       (signal.SIGHUP, window.fullscreen), (signal.SIGTERM, Gtk.main_quit)):
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, number, lambda action=action: action() or True)
window.show_all()
Gtk.main()
