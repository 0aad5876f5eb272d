#!/usr/bin/python3
# An accessibility client for the benchmark: registers on the AT-SPI bus for the events a screen reader
# follows (text and children changes, state and property changes, caret moves, focus) and reads the
# text each event carries. It asks the program nothing back: a busy program answers such questions
# only when it is idle again, and a listener blocked on one would hear the next events late. Prints
# "ready" once registered; at SIGTERM prints how many events of each kind came and ends. With a file named as the first argument,
# it writes there every 50 ms how many events and text insertions it has handled so far, so that the
# benchmark can wait until it has caught up.
import os
import signal
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

counts = {}
inserted_chars = 0


def on_event(event):
    global inserted_chars
    kind = event.type
    counts[kind] = counts.get(kind, 0) + 1
    if kind.startswith("object:text-changed"):
        data = event.any_data
        if isinstance(data, str):
            inserted_chars += len(data)


def finish(*_):
    for kind in sorted(counts):
        print(f"a11y listener: {counts[kind]} {kind}")
    print(f"a11y listener: {inserted_chars} characters of text changes")
    sys.stdout.flush()
    Atspi.event_quit()
    return GLib.SOURCE_REMOVE


status_path = sys.argv[1] if len(sys.argv) > 1 else None
written = None


def write_status():
    global written
    now = (sum(counts.values()), counts.get("object:text-changed:insert", 0))
    if now != written:
        with open(status_path + ".new", "w") as f:
            f.write(f"{now[0]} {now[1]}\n")
        os.replace(status_path + ".new", status_path)
        written = now
    return GLib.SOURCE_CONTINUE


listener = Atspi.EventListener.new(on_event)
for kind in ("object:text-changed", "object:children-changed", "object:state-changed",
             "object:property-change", "object:text-caret-moved", "object:visible-data-changed",
             "focus:"):
    listener.register(kind)
GLib.unix_signal_add(GLib.PRIORITY_HIGH, signal.SIGTERM, finish)
if status_path:
    write_status()
    GLib.timeout_add(50, write_status)
print("ready", flush=True)
Atspi.event_main()
