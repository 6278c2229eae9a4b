#!/usr/bin/python3
# Many GTK 3 windows from one process for the KWin bench: "PREFIX 1" … "PREFIX COUNT", 300×200.
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402

for number in range(1, int(sys.argv[2]) + 1):
    window = Gtk.Window(title=f"{sys.argv[1]} {number}")
    window.set_default_size(300, 200)
    window.show_all()
Gtk.main()
