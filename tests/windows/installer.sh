#!/usr/bin/env bash
# The installer under Wine, silent (/S), in a prefix with a compiler's key: the program laid out in
# Program Files\Tarvix with installation.ini naming its launcher, a Start menu entry, tarvix-cli.exe from
# there finding the compiler, the installed Tarvix.ini never written; the uninstaller takes the folder
# away. Run by scripts/test-windows after the black-box run (its prefix and tree).
#   tests/windows/installer.sh PREFIX SETUP.exe
set -euo pipefail
export WINEPREFIX="$1"
setup="$2"
fail() { echo "   FAILED: $*"; exit 1; }
ok() { echo "   ok: $*"; }
folder="$WINEPREFIX/drive_c/Program Files/Tarvix"
rm -rf "$folder"
wine "$setup" /S >/dev/null 2>&1 || fail "the installer failed"
wineserver -w
for f in Tarvix.exe tarvix-cli.exe Qt6Core.dll platforms/qwindows.dll Tarvix.ini Uninstall.exe Libs; do
    [ -e "$folder/$f" ] || fail "the installation lacks $f"
done
grep -q 'Launcher=C:\\Program Files\\Tarvix\\Tarvix.exe' "$folder/installation.ini" || fail "installation.ini names no launcher"
find "$WINEPREFIX/drive_c" -name Tarvix.lnk -path '*Start Menu*' | grep -q . || fail "no Start menu entry"
ok "the installer lays out Program Files\\Tarvix with installation.ini and a Start menu entry"
before="$(sha256sum "$folder/Tarvix.ini")"
out="$(cd "$folder" && wine ./tarvix-cli.exe status 2>&1 | tr -d '\r')" || fail "status from the installation: $out"
grep -q 'mikroPascal PRO for PIC' <<<"$out" || fail "status from the installation names no compiler: $out"
[ "$before" = "$(sha256sum "$folder/Tarvix.ini")" ] || fail "the installed Tarvix.ini was written"
ok "tarvix-cli.exe from the installation finds the compiler and leaves the installed settings alone"
wine "$folder/Uninstall.exe" /S >/dev/null 2>&1 || true
wineserver -w
for i in $(seq 1 20); do [ -e "$folder/Tarvix.exe" ] || break; sleep 0.5; done
[ ! -e "$folder/Tarvix.exe" ] || fail "the uninstaller left the program"
ok "the uninstaller removes the installation"
