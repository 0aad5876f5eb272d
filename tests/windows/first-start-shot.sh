#!/usr/bin/env bash
# The window's first start under Wine, from a fresh copy of the unpacked folder, on the X server of
# scripts/test-windows (DISPLAY) with the windows platform plugin: a screenshot saved as OUTPUT once
# the window shows (offscreen never fires the window's timers under Wine). PREFIX: a Wine prefix with a
# compiler's key and tree (the black-box run's); without it, a fresh one without a compiler.
#   tests/windows/first-start-shot.sh DIST OUTPUT [PREFIX]
set -euo pipefail
dist="$1"
output="$2"
prefix="${3:-$(dirname "$dist")/shot-prefix}"
export WINEPREFIX="$prefix"
if [ -z "${3:-}" ]; then
    rm -rf "$prefix"
    wineboot -i >/dev/null 2>&1
    wineserver -w
fi
work="$prefix/drive_c/users/Public/Tarvix-first-start"
rm -rf "$work"
mkdir -p "$work"
cp -a "$dist/." "$work/"
cp -p "$(cd "$(dirname "$0")/../.." && pwd)/dist/Tarvix.ini" "$work/Tarvix.ini"
(cd "$work" && exec wine ./Tarvix.exe >/dev/null 2>&1) &
started=$!
sleep "${TARVIX_SHOT_WAIT:-12}"
# The screen without its empty border (no window manager runs: the window has no frame).
import -window root -trim +repage "$output"
kill "$started" 2>/dev/null || true
wineserver -k 2>/dev/null || true
echo "   saved $output"
