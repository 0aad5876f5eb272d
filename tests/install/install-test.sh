#!/usr/bin/env bash
# `cmake --install` into a temporary prefix, then checks of what it laid out and a start of the
# installed program as an ordinary user: the program folder is read-only for that user, so the
# settings go to the user's configuration folder and are read back from there.
#   install-test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
work=$(mktemp -d /tmp/tarvix-install-XXXXXX)
chmod 755 "$work"
child=""
cleanup() {
    [ -n "$child" ] && kill -KILL "$child" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

passed=0 failed=0
check() { # description, command...
    local what=$1; shift
    if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $what"; fi
}

prefix="$work/prefix"
id=org.olbrin.tarvix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1
check "cmake --install succeeds" test $? -eq 0

# The program with its distribution beside it, each file as the build laid it out, with its time.
check "program in lib/tarvix" test -x "$prefix/lib/tarvix/Tarvix"
while IFS= read -r -d '' f; do
    rel=${f#"$src/dist/"}
    inst="$prefix/lib/tarvix/$rel"
    if [ "$rel" = Tarvix.ini ]; then
        laid="$src/dist/Tarvix.ini"    # the default settings, not what a run left in build/dist
    else
        laid="$build/dist/$rel"
    fi
    check "$rel installed unchanged" cmp -s "$laid" "$inst"
    check "$rel keeps its time" test "$(stat -c %Y "$laid")" = "$(stat -c %Y "$inst")"
done < <(find "$src/dist" -type f -print0)

# The launcher leads to the program.
check "launcher in bin" test -x "$prefix/bin/tarvix"
check "launcher starts the installed program" test "$(readlink -f "$prefix/bin/tarvix")" = "$prefix/lib/tarvix/Tarvix"

# Desktop entry, metainfo and icons, and what the validators say: not an error, not a warning, not a hint.
desktop="$prefix/share/applications/$id.desktop"
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
check "desktop entry" test -f "$desktop"
check "desktop entry starts the launcher" grep -qx "Exec=\"$prefix/bin/tarvix\"" "$desktop"
check "desktop entry names the icon" grep -qx "Icon=$id" "$desktop"
out=$(desktop-file-validate "$desktop" 2>&1)
check "desktop-file-validate: $out" test $? -eq 0 -a -z "$out"
out=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1)
rc=$?
check "appstreamcli validate: $out" test $rc -eq 0
check "appstreamcli validate has nothing to say: $out" test "$(grep -c '^[EWIP]:' <<<"$out")" -eq 0
check "scalable icon" cmp -s "$src/resources/icons/tarvix.svg" "$prefix/share/icons/hicolor/scalable/apps/$id.svg"
for size in 16 24 32 48 64 128 256; do
    png="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
    check "icon ${size}x${size}" test "$(identify -format '%wx%h' "$png" 2>/dev/null)" = "${size}x${size}"
done

# A start as an ordinary user on a Wine prefix with mikroPascal: the program finds its distribution
# through the launcher and the compiler through the registry; ended as a desktop session ends it
# (SIGTERM), it writes its settings into the user's configuration folder, not the program folder.
user=nobody
[ "$(id -u)" -eq 0 ] || user=""
"$src/scripts/make-demo-prefix" "$work/wine" >/dev/null
mkdir -p "$work/home" "$work/config"
if [ -n "$user" ]; then
    chown -R "$user" "$work/home" "$work/config" "$work/wine"
else
    chmod -R a-w "$prefix/lib/tarvix"    # read-only for this user as for an ordinary user
fi
defaults=$(cat "$prefix/lib/tarvix/Tarvix.ini")
settings="$work/config/Tarvix/Tarvix.ini"

start_and_end() { # runs the installed program for a moment and ends it with SIGTERM; answers its exit code
    # A sanitizer build keeps its checks, but for leaks: Qt's own are known only to the suite's list.
    local cmd=(env -i PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen HOME="$work/home"
               XDG_CONFIG_HOME="$work/config" WINEPREFIX="$work/wine"
               ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}"
               "$prefix/bin/tarvix")
    if [ -n "$user" ]; then
        runuser -u "$user" -- "${cmd[@]}" >"$work/out" 2>"$work/err" &
    else
        "${cmd[@]}" >"$work/out" 2>"$work/err" &
    fi
    local pid=$! i
    child=$pid
    for ((i = 0; i < 50; i++)); do
        [ -n "$user" ] && child=$(pgrep -P "$pid")
        # Up once the program holds the socket that carries the signal to its window.
        [ -n "$child" ] && ls -l "/proc/$child/fd" 2>/dev/null | grep -q 'socket:' && break
        sleep 0.2
    done
    sleep 2    # the start-up itself: settings, registry, installation check
    kill -TERM "$child"
    wait "$pid"
    local rc=$?
    child=""
    return $rc
}

start_and_end
check "installed program ends cleanly (stderr: $(cat "$work/err"))" test $? -eq 0
check "settings in the user's configuration folder" test -f "$settings"
check "settings name the program folder" grep -q "^CfgDir=$prefix/lib/tarvix" "$settings"
check "settings name the compiler of the registry" grep -q "^InstDir=$work/wine/.*/mikroPascal PRO for PIC" "$settings"
check "program folder's settings untouched" test "$(cat "$prefix/lib/tarvix/Tarvix.ini")" = "$defaults"

# The next start reads the user's file in place of the program folder's (a path inside WINEPREFIX, so
# that it is not left aside for the registry's).
elsewhere="$work/wine/drive_c/elsewhere"
sed -i "s|^InstDir=.*|InstDir=$elsewhere\r|; s|^Compiler=.*|Compiler=1\r|" "$settings"
start_and_end
check "second start ends cleanly" test $? -eq 0
check "the user's settings were read" grep -q "^InstDir=$elsewhere" "$settings"
check "the user's compiler was read" grep -q "^Compiler=1" "$settings"
check "nothing said about the settings file" test "$(grep -c 'settings file' "$work/err")" -eq 0

[ -z "$user" ] && chmod -R u+w "$prefix/lib/tarvix"
echo "install: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
