#!/usr/bin/env bash
# The window under Wine on the X server of scripts/test-windows (DISPLAY), with the windows platform
# plugin: the guided tour (tools/tour, built for Windows as tarvix-tour.exe) starts the real window from
# a fresh copy of the unpacked folder on PREFIX (a Wine prefix with a compiler's key and tree, the
# black-box run's), sets the package up, shows the configuration pages and the stock-libs panel, and
# saves a screenshot of each stage; the ones the README shows are kept in OUTPUT as windows-*.png.
#   tests/windows/tour-shots.sh DIST TOUR_EXE PREFIX OUTPUT
set -euo pipefail
dist="$1"
tour="$2"
prefix="$3"
output="$4"
export WINEPREFIX="$prefix"
src="$(cd "$(dirname "$0")/../.." && pwd)"
work="$prefix/drive_c/users/Public/Tarvix-tour"
shots="$prefix/drive_c/users/Public/Tarvix-tour-shots"
rm -rf "$work" "$shots"
mkdir -p "$work" "$shots" "$output"
cp -a "$dist/." "$work/"
cp -p "$src/dist/Tarvix.ini" "$work/Tarvix.ini"
# The tour runs beside its libraries and plugins.
(cd "$(dirname "$tour")" && timeout 300 wine "./$(basename "$tour")" 'C:\users\Public\Tarvix-tour' \
    'C:\users\Public\Tarvix-tour-shots' 2>&1 | tr -d '\r' | sed 's/^/   /')
wineserver -w
for pair in 02-setup-question:setup-question 04-pages-p18:pages-p18 07-pages-p16enh:pages-p16enh \
            09-stock-libs-panel:stock-libs-panel; do
    from="${pair%%:*}" to="${pair##*:}"
    [ -s "$shots/$from.png" ] || { echo "   FAILED: the tour saved no $from.png"; exit 1; }
    cp "$shots/$from.png" "$output/windows-$to.png"
    echo "   saved $output/windows-$to.png"
done
