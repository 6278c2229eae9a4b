#!/usr/bin/env python3
"""Prints the accessibility tree of one application as a screen reader reads it over AT-SPI.

Usage: accessibility_tree.py APPLICATION-NAME
One JSON object per line for each accessible object of the application's showing windows:
depth, role, name, and whether it is focusable and showing. Exit status 1 when no application of
that name is registered (yet), 2 when the accessibility bus cannot be reached.
"""
import json
import sys

import pyatspi

# Deeper than any panel; a cycle in a broken tree must not run forever.
MAX_DEPTH = 40


def walk(accessible, depth, out):
    if accessible is None or depth > MAX_DEPTH:
        return
    try:
        states = accessible.getState()
        out.append({
            "depth": depth,
            "role": accessible.getRoleName(),
            "name": accessible.name or "",
            "focusable": states.contains(pyatspi.STATE_FOCUSABLE),
            "showing": states.contains(pyatspi.STATE_SHOWING),
        })
        count = accessible.childCount
    except Exception:  # an object that went away while being read
        return
    for index in range(count):
        try:
            child = accessible.getChildAtIndex(index)
        except Exception:
            continue
        walk(child, depth + 1, out)


def main():
    wanted = sys.argv[1]
    try:
        desktop = pyatspi.Registry.getDesktop(0)
    except Exception as error:
        print(f"the accessibility bus cannot be reached: {error}", file=sys.stderr)
        return 2
    names = []
    for application in desktop:
        if application is None:
            continue
        names.append(application.name)
        if application.name != wanted:
            continue
        out = []
        walk(application, 0, out)
        for node in out:
            print(json.dumps(node, ensure_ascii=False))
        return 0
    print(f"no application named {wanted!r} among {names!r}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
