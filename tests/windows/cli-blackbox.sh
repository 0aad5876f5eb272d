#!/usr/bin/env bash
# tarvix-cli.exe as a Windows user runs it, from the unpacked folder (build-windows/dist), on a compiler
# tree in a Wine prefix made by wineboot, whose registry key `wine reg add ... /reg:32` writes as the
# compiler's installer does: status, setup --yes, activate P18 delays math --yes, verify, restore all
# --yes, remove --yes, each checked on the files. Run by scripts/test-windows (with DISPLAY and the
# Wine settings it exports).
#   tests/windows/cli-blackbox.sh PREFIX DIST
set -euo pipefail
prefix="$1"
dist="$2"
src="$(cd "$(dirname "$0")/../.." && pwd)"
export WINEPREFIX="$prefix"
fail() { echo "   FAILED: $*"; exit 1; }
ok() { echo "   ok: $*"; }

rm -rf "$prefix"
WINEPREFIX="$prefix" wineboot -i >/dev/null 2>&1
key='HKLM\Software\Mikroelektronika\mikroPascal PRO for PIC'
windir='C:\Program Files (x86)\Mikroelektronika\mikroPascal PRO for PIC'
wine reg add "$key" /ve /d "$windir\\" /reg:32 /f >/dev/null 2>&1
wine reg add "$key" /v Version /d 710 /reg:32 /f >/dev/null 2>&1
wineserver -w

# The compiler tree: its program, and in each family folder the stock libs the package's
# configuration files name, each with a time of its own.
tree="$prefix/drive_c/Program Files (x86)/Mikroelektronika/mikroPascal PRO for PIC"
mkdir -p "$tree/Uses/P18" "$tree/Uses/P16_Enh"
printf 'MZ the compiler\n' > "$tree/mikroPascal PRO for PIC.exe"
n=0
for pair in "Morvane_mP.cfg:P18" "MorvaneP16e_mP.cfg:P16_Enh"; do
    cfg="${pair%%:*}" folder="${pair##*:}"
    while IFS= read -r name; do
        name="${name%$'\r'}"
        case "$name" in ReplLibsVer=*) break ;; "") continue ;; esac
        printf 'stock %s %s\n' "$folder" "$name" > "$tree/Uses/$folder/$name"
        touch -d "@$((1677664800 + n * 3600)).$((n * 7 % 1000))" "$tree/Uses/$folder/$name"
        n=$((n + 1))
    done < "$src/dist/$cfg"
    printf 'compiled delays\n' > "$tree/Uses/$folder/__Lib_Delays.mcl"
    touch -d "@$((1677664800 + n * 3600))" "$tree/Uses/$folder/__Lib_Delays.mcl"
    n=$((n + 1))
done
snapshot() { (cd "$tree" && find . -type f -printf '%P %s %T@\n' | sort && find . -type f -print0 | sort -z | xargs -0 sha256sum); }
before="$(snapshot)"

# The program from its own unpacked folder, as a user starts it.
work="$prefix/drive_c/users/Public/Tarvix-1.00"
mkdir -p "$work"
cp -a "$dist/." "$work/"
rm -f "$work/Tarvix.ini"
cp -p "$src/dist/Tarvix.ini" "$work/Tarvix.ini"
cli() { (cd "$work" && wine ./tarvix-cli.exe "$@" 2>&1 | tr -d '\r'); }

out="$(cli status)" || fail "status: $out"
grep -q 'mikroPascal PRO for PIC' <<<"$out" || fail "status names no compiler: $out"
grep -qiF 'Folder:    C:\Program Files (x86)\Mikroelektronika\mikroPascal PRO for PIC' <<<"$out" ||
    fail "status names no compiler folder from the registry in its Windows form: $out"
! grep -qi 'C:/' <<<"$out" || fail "status names a path with slashes: $out"
ok "status finds the compiler folder through the registry's 32-bit view and names it C:\\Program Files (x86)\\..."

out="$(cli setup --yes)" || fail "setup: $out"
pkg="$tree/Packages/Morvane"
[ -d "$pkg" ] || fail "setup made no package folder: $out"
for folder in P18 P16_Enh; do
    backup="$pkg/Uses/mELibs"; [ "$folder" = P16_Enh ] && backup="$pkg/Uses/Enh/mELibs"
    for lib in "$tree/Uses/$folder"/*; do
        name="$(basename "$lib")"
        [ "$name" = Active_Libs.pld ] && continue
        cmp -s "$lib" "$backup/$name" || fail "setup: $backup/$name is not the stock $name"
        [ "$(stat -c %Y "$lib")" = "$(stat -c %Y "$backup/$name")" ] || fail "setup: $name lost its time"
    done
done
grep -q Morvane "$tree/Packages/packages.ini" 2>/dev/null || fail "setup: no entry in packages.ini"
[ -f "$tree/Uses/P18/Active_Libs.pld" ] || fail "setup: no marker in Uses/P18"
ok "setup --yes: the stock libs saved with their bytes and times, the package listed, the markers in place"

out="$(cli activate P18 delays math --yes)" || fail "activate: $out"
cmp -s "$tree/Uses/P18/__Lib_Delays.mpas" "$dist/Libs/mP/P18/__Lib_Delays_math.mpas" ||
    fail "activate: Uses/P18/__Lib_Delays.mpas is not the math variant: $out"
[ "$(stat -c %Y "$tree/Uses/P18/__Lib_Delays.mpas")" = "$(stat -c %Y "$dist/Libs/mP/P18/__Lib_Delays_math.mpas")" ] ||
    fail "activate: the library in force lost the distribution's time"
ok "activate P18 delays math --yes: the math variant in force with its own time"

out="$(cli verify)" || fail "verify: $out"
ok "verify: exit 0"

# A project file in the program's folder (the current folder of cli): the set in force matches it, and
# apply then changes nothing.
printf 'compiler = "mikroPascal"\n[P18]\ngroups = ["delays", "math"]\n' > "$work/tarvix.toml"
out="$(cli check)" || fail "check: $out"
matching="$(snapshot)"
out="$(cli apply)" || fail "apply: $out"
[ "$matching" = "$(snapshot)" ] || fail "apply changed a tree that matched the project: $out"
printf '[P18]\ngroups = ["frob"]\n' > "$work/tarvix.toml"
rc=0; out="$(cli check)" || rc=$?
[ "$rc" = 2 ] || fail "check of a project file with an unknown group: exit $rc, not 2: $out"
rm -f "$work/tarvix.toml"
ok "check and apply on tarvix.toml (toml++ on Windows): the set in force matches, apply changes nothing, an unknown group is a usage error"

out="$(cli restore all --yes)" || fail "restore: $out"
cmp -s "$tree/Uses/P18/__Lib_Delays.mpas" "$pkg/Uses/mELibs/__Lib_Delays.mpas" || fail "restore: the stock delays lib is not back"
ok "restore all --yes: the stock libs back"

out="$(cli remove --yes)" || fail "remove: $out"
[ ! -e "$pkg" ] || fail "remove: the package folder is still there"
after="$(snapshot)"
[ "$before" = "$after" ] || { diff <(echo "$before") <(echo "$after") | head -20; fail "remove: the tree is not as the set-up found it"; }
ok "remove --yes: the tree byte for byte and time for time as the set-up found it"

log="$prefix/drive_c/users/${USER:-$(id -un)}/AppData/Local/Tarvix/tarvix.log"
[ -f "$log" ] || log="$(find "$prefix/drive_c/users" -path '*AppData/Local/Tarvix/tarvix.log' | head -1)"
[ -n "$log" ] && [ -f "$log" ] || fail "no lasting log in %LOCALAPPDATA%\\Tarvix"
grep -q 'tarvix-cli' "$log" || fail "the lasting log holds no line of tarvix-cli"
ok "the lasting log in %LOCALAPPDATA%\\Tarvix\\tarvix.log ($(wc -l < "$log") lines)"
[ -f "$work/Tarvix.ini" ] || fail "no settings beside the program"
ok "the settings beside the program in its own unpacked folder"
wineserver -k 2>/dev/null || true
