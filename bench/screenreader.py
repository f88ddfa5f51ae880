#!/usr/bin/python3
"""A stand-in for a screen reader: listens to the accessibility events a screen reader follows
and counts them, until it is told to stop. Usage: screenreader.py READY-FILE"""
import signal
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

KINDS = (
    "object:property-change:accessible-name",
    "object:state-changed",
    "object:children-changed",
    "object:text-changed",
    "object:active-descendant-changed",
    "object:selection-changed",
    "focus:",
    "window:activate",
)

heard = {"names": 0, "all": 0}


def hear(event):
    heard["all"] += 1
    if event.type.startswith("object:property-change:accessible-name"):
        heard["names"] += 1


listener = Atspi.EventListener.new(hear)
for kind in KINDS:
    listener.register(kind)
loop = GLib.MainLoop()
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
with open(sys.argv[1], "w", encoding="utf-8"):
    pass
loop.run()
print(f"screen reader heard {heard['all']} events, {heard['names']} of them name changes", flush=True)
