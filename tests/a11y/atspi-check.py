#!/usr/bin/python3
# The window as a screen reader meets it on the desktop's accessibility bus (AT-SPI): the real program,
# started on a demo Wine prefix from a copy of its distribution, read and driven by an AT-SPI client as
# a screen reader reads and drives it. Checks what the toolbar's buttons and the panels are called and
# what they are, and that a change of the status line reaches the client as an event carrying the new
# text. Run inside tests/a11y/bus-session.sh:
#   atspi-check.py PROGRAM_FOLDER SOURCE_FOLDER
# Exits 77 (skipped) where Python's Atspi bindings are missing.
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import warnings

# Debian 12's bindings name an action only through calls they call deprecated.
warnings.filterwarnings("ignore", category=DeprecationWarning)

try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib
except (ImportError, ValueError):
    print("atspi-check: no Atspi bindings here (python3-gi, gir1.2-atspi-2.0)", file=sys.stderr)
    sys.exit(77)

program_folder, source = sys.argv[1], sys.argv[2]
failures = []


def check(ok, what):
    print(("ok      " if ok else "FAILED  ") + what)
    if not ok:
        failures.append(what)


heard = []  # (role name, name) of the source of every name change, as it reads when the event comes


def on_name_changed(event):
    try:
        heard.append((event.source.get_role_name(), event.source.get_name()))
    except GLib.Error:
        heard.append(("?", ""))


listener = Atspi.EventListener.new(on_name_changed)
listener.register("object:property-change:accessible-name")


def pump(until, seconds):
    """Runs the client's loop until until() holds or the time is up; answers until()."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.pending():
            context.iteration(False)
        if until():
            return True
        time.sleep(0.02)
    return until()


def walk(node, depth=0):
    yield node
    if depth > 30:
        return
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from walk(child, depth + 1)


def find(root, role, name=None):
    for node in walk(root):
        if node.get_role_name() == role and (name is None or node.get_name() == name):
            return node
    return None


def press(node):
    for i in range(node.get_n_actions()):
        if node.get_action_name(i).lower() in ("press", "click"):
            return node.do_action(i)
    return False


work = tempfile.mkdtemp(prefix="tarvix-atspi-")
proc = None
try:
    # The program from a copy of its distribution with the default settings, a home of its own and the
    # demo prefix, as scripts/demo starts it.
    shutil.copytree(program_folder, os.path.join(work, "dist"), symlinks=True)
    shutil.copy(os.path.join(source, "dist", "Tarvix.ini"), os.path.join(work, "dist", "Tarvix.ini"))
    home = os.path.join(work, "home")
    os.makedirs(os.path.join(home, "Desktop"))
    prefix = os.path.join(home, ".wine-demo")
    subprocess.run([os.path.join(source, "scripts", "make-demo-prefix"), prefix], check=True,
                   stdout=subprocess.DEVNULL)
    env = dict(os.environ, HOME=home, WINEPREFIX=prefix, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_STATE_HOME=os.path.join(home, ".state"), XDG_DESKTOP_DIR=os.path.join(home, "Desktop"),
               LC_ALL="C.UTF-8")
    proc = subprocess.Popen([os.path.join(work, "dist", "Tarvix")], env=env)

    def window():
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is None:
                continue
            try:
                if app.get_process_id() != proc.pid:
                    continue
            except GLib.Error:
                continue
            for j in range(app.get_child_count()):
                frame = app.get_child_at_index(j)
                if frame is not None and frame.get_role_name() == "frame":
                    return frame
        return None

    frame = None

    def window_up():
        global frame
        frame = window()
        return frame is not None and find(frame, "status bar") is not None

    check(pump(window_up, 30), "the window is on the accessibility bus with its status bar")
    if frame is None:
        raise SystemExit(1)
    check(frame.get_name() == "Tarvix  v 1.00  by Olbrin", "the window is named by its caption")

    # The toolbar's commands by their names, without the blanks that widen their captions.
    for name in ("Installation Path", "Replacement Libs", "mE Libs", "Help"):
        check(find(frame, "push button", name) is not None, f"the command {name!r} is a button so named")
    names = [n.get_name() for n in walk(frame)]
    check(all(line == line.strip() for n in names for line in n.split("\n")), "no name has blanks around a line")
    # The panels are dialogs named after their commands (made with the window, hidden until used).
    for name in ("Installation Path", "mE Libs"):
        check(find(frame, "dialog", name) is not None, f"the panel {name!r} is a dialog so named")

    # Help pressed as a screen reader presses a button: the status line's change is heard, with its text.
    status = find(frame, "status bar")
    before = status.get_name()
    check(bool(before), "the status bar is named by the status line's text")
    help_button = find(frame, "push button", "Help")
    heard.clear()
    check(press(help_button), "Help is pressed through the bus")
    help_text = "To exit Help, double-click on Help window or press any button."
    check(pump(lambda: ("status bar", help_text) in heard, 10),
          "the status bar's change to the help view's text is heard")
    check(status.get_name() == help_text, "the status bar reads the help view's text")
    heard.clear()
    press(help_button)
    check(pump(lambda: ("status bar", before) in heard, 10), "Help again: the status from before is heard")
    check(len([h for h in heard if h[0] == "status bar"]) == 1, "one event for one change")
finally:
    if proc is not None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
    listener.deregister("object:property-change:accessible-name")
    shutil.rmtree(work, ignore_errors=True)

print(f"atspi-check: {len(failures)} failed" if failures else "atspi-check: every check passed")
sys.exit(1 if failures else 0)
