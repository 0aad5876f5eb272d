#!/usr/bin/env bash
# Runs a command as it runs on a desktop with a screen reader: its own D-Bus session with the
# accessibility bus up (at-spi2-core's launcher and registry), an X server (Xvfb) and Qt's
# accessibility on. Exits 77 (the test is skipped) where a piece of that is not installed; scripts/setup
# installs them.
#   bus-session.sh COMMAND...
set -euo pipefail
for tool in dbus-run-session gdbus xvfb-run; do
    command -v "$tool" >/dev/null || { echo "bus-session: no $tool here" >&2; exit 77; }
done
launcher=
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    [ -x "$candidate" ] && launcher=$candidate
done
[ -n "$launcher" ] || { echo "bus-session: no at-spi-bus-launcher here (at-spi2-core)" >&2; exit 77; }

export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
# A runtime folder of its own: the accessibility bus puts its socket there, under a name another
# session started at the same time would take too.
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
# The accessibility bus is started by asking the session bus for its address, as a screen reader's
# first question does; Qt looks for it when the program starts.
dbus-run-session -- bash -c '
    gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method org.a11y.Bus.GetAddress \
        >/dev/null || { echo "bus-session: the accessibility bus did not start" >&2; exit 1; }
    # A display number of its own to start from: xvfb-run -a alone picks the same one for runs that
    # start together.
    exec xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1280x1024x24" "$@"' _ "$@"
