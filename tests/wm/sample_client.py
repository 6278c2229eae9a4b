#!/usr/bin/python3
"""A small window of one toolkit for the compatibility run: sample_client.py KIND TITLE.

KIND is gtk3 (a plain GTK 3 window: the window manager draws the title bar), gtk3-headerbar and
gtk4-headerbar (client-side title bar and shadows), or qt5. The window has a little content so
that it is not shrunk to a title bar, and it stays until it is closed or killed.
"""
import sys


def run_gtk(major, title, header_bar):
    import gi
    gi.require_version("Gtk", f"{major}.0")
    from gi.repository import GLib, Gtk

    GLib.set_prgname(f"vantrel-compat-gtk{major}{'-headerbar' if header_bar else ''}")
    app = Gtk.Application(application_id=f"org.vantrel.compat.Gtk{major}{'HeaderBar' if header_bar else ''}")

    def activate(application):
        window = Gtk.ApplicationWindow(application=application, title=title)
        window.set_default_size(420, 300)
        if header_bar:
            bar = Gtk.HeaderBar()
            if major == 3:
                bar.set_show_close_button(True)
                bar.set_title(title)
            window.set_titlebar(bar)
        label = Gtk.Label(label=title)
        if major == 3:
            window.add(label)
            window.show_all()
        else:
            window.set_child(label)
            window.present()

    app.connect("activate", activate)
    # Several instances of one kind may run at once; none hands its window to another.
    from gi.repository import Gio
    app.set_flags(Gio.ApplicationFlags.NON_UNIQUE)
    return app.run([sys.argv[0]])


def run_qt5(title):
    from PyQt5.QtWidgets import QApplication, QLabel
    app = QApplication([sys.argv[0], "-name", "vantrel-compat-qt5"])
    label = QLabel(title)
    label.setWindowTitle(title)
    label.resize(420, 300)
    label.show()
    return app.exec_()


def main():
    kind, title = sys.argv[1], sys.argv[2]
    if kind == "gtk3":
        return run_gtk(3, title, header_bar=False)
    if kind == "gtk3-headerbar":
        return run_gtk(3, title, header_bar=True)
    if kind == "gtk4-headerbar":
        return run_gtk(4, title, header_bar=True)
    if kind == "qt5":
        return run_qt5(title)
    print(f"sample_client.py: unknown kind {kind}", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
