#!/usr/bin/env bash
# The Debian package made from the build (cpack -G DEB into a temporary folder), unpacked with
# dpkg-deb -x as dpkg unpacks it: every file of the distribution carries the time dist-times.txt gives
# it, also when SOURCE_DATE_EPOCH is set (to a time before the distribution's and to one after), and
# what else the package holds is clamped to that time; the package holds the programs, the
# distribution, the desktop entry, metainfo, icons, manual pages, completion, copyright and changelog;
# its dependencies name the Qt libraries the programs load; lintian (where it is installed) finds no
# error in it.
#   deb-test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
work=$(mktemp -d /tmp/tarvix-deb-XXXXXX)
trap 'rm -rf "$work"' EXIT

passed=0 failed=0
check() { # description, command...
    local what=$1; shift
    if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $what"; fi
}

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
# The times of dist-times.txt, as seconds.
declare -A listed
while read -r stamp name; do
    [[ "$stamp" =~ ^[0-9]{4}- ]] || continue
    listed[$name]=$(date -u -d "$stamp" +%s)
done <"$src/dist-times.txt"

# epoch: SOURCE_DATE_EPOCH for the run ("" : unset)
for epoch in "" 1700000000 1900000000; do
    out="$work/out-$epoch" root="$work/root-$epoch"
    mkdir -p "$out" "$root"
    SOURCE_DATE_EPOCH=$epoch
    [ -n "$epoch" ] || unset SOURCE_DATE_EPOCH
    export SOURCE_DATE_EPOCH
    (cd "$build" && "${CPACK:-cpack}" -G DEB -B "$out" >"$out/cpack.log" 2>&1)
    check "cpack -G DEB (SOURCE_DATE_EPOCH=$epoch)" test $? -eq 0
    unset SOURCE_DATE_EPOCH
    deb="$out/tarvix_${version}_amd64.deb"
    check "tarvix_${version}_amd64.deb made" test -f "$deb"
    [ -f "$deb" ] || { cat "$out/cpack.log"; continue; }
    dpkg-deb -x "$deb" "$root"
    check "dpkg-deb -x unpacks it" test $? -eq 0

    program="$root/usr/lib/tarvix"
    for name in "${!listed[@]}"; do
        check "$name keeps its time (SOURCE_DATE_EPOCH=$epoch)" \
            test "$(stat -c %Y "$program/$name" 2>/dev/null)" = "${listed[$name]}"
    done
    # Nothing of the distribution is missing from the list, nothing of the list from the package.
    check "the package holds the distribution and no more of it (SOURCE_DATE_EPOCH=$epoch)" test \
        "$(cd "$src/dist" && find . -type f | sort)" = \
        "$(cd "$program" && find . -type f ! -name Tarvix ! -name tarvix-cli ! -name installation.ini | sort)"
    # Whatever else the package holds is no newer than SOURCE_DATE_EPOCH.
    if [ -n "$epoch" ]; then
        newer=$(cd "$root" && find usr -newermt "@$epoch" | while read -r f; do
                    [ -n "${listed[${f#usr/lib/tarvix/}]:-}" ] || echo "$f"
                done | head -3)
        check "nothing else newer than SOURCE_DATE_EPOCH=$epoch: $newer" test -z "$newer"
    fi
done

# What the package holds, and what it depends on.
root="$work/root-"
deb="$work/out-/tarvix_${version}_amd64.deb"
for f in usr/lib/tarvix/Tarvix usr/lib/tarvix/tarvix-cli usr/lib/tarvix/installation.ini \
         usr/share/applications/org.olbrin.tarvix.desktop usr/share/metainfo/org.olbrin.tarvix.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/org.olbrin.tarvix.svg usr/share/icons/hicolor/48x48/apps/org.olbrin.tarvix.png \
         usr/share/man/man1/tarvix.1.gz usr/share/man/man1/tarvix-cli.1.gz \
         usr/share/bash-completion/completions/tarvix-cli usr/share/doc/tarvix/copyright usr/share/doc/tarvix/changelog.gz; do
    check "the package holds /$f" test -f "$root/$f"
done
check "/usr/bin/tarvix leads to the program" test "$(readlink "$root/usr/bin/tarvix")" = ../lib/tarvix/Tarvix
check "/usr/bin/tarvix-cli leads to tarvix-cli" test "$(readlink "$root/usr/bin/tarvix-cli")" = ../lib/tarvix/tarvix-cli
check "the desktop entry starts /usr/bin/tarvix" grep -qx 'Exec="/usr/bin/tarvix"' "$root/usr/share/applications/org.olbrin.tarvix.desktop"
check "the installation's mark names /usr/bin/tarvix" grep -qx 'Launcher=/usr/bin/tarvix' "$root/usr/lib/tarvix/installation.ini"
check "the manual page reads back" test "$(gzip -dc "$root/usr/share/man/man1/tarvix.1.gz")" = "$(cat "$src/docs/tarvix.1")"
check "the programs are stripped" test -z "$(readelf -S "$root/usr/lib/tarvix/Tarvix" | grep -E '\.symtab|\.debug_info')"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 libc6; do
    check "depends on $lib: $depends" grep -q "\b$lib\b" <<<"$depends"
done
check "everything owned by root" test -z "$(dpkg-deb -c "$deb" | awk '$2 != "root/root"')"
if command -v lintian >/dev/null; then
    lintian --no-cfg "$deb" >"$work/lintian.txt" 2>&1
    check "lintian finds no error: $(grep '^E:' "$work/lintian.txt" | head -5)" test -z "$(grep '^E:' "$work/lintian.txt")"
    check "lintian gives no warning: $(grep '^W:' "$work/lintian.txt" | head -5)" test -z "$(grep '^W:' "$work/lintian.txt")"
else
    echo "deb: no lintian here: the package is not checked by it"
fi

echo "deb: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
