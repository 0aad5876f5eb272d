#!/usr/bin/env bash
# `cmake --install` into a temporary prefix, then checks of what it laid out and starts of the
# installed program: by the user who installed it (the program folder is writable, as with
# --prefix ~/.local) and by an ordinary user (it is read-only): either way the live settings go to the
# user's configuration folder, are read back from there and survive a reinstall. Also: a configure
# without a build type is a Release build, --strip strips, and an installation of an earlier version
# that held live settings in its folder hands them to the installing user.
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

# The program with its distribution beside it, each file as the build laid it out, with the time
# dist-times.txt gives it.
check "program in lib/tarvix" test -x "$prefix/lib/tarvix/Tarvix"
declare -A listed
while read -r stamp name; do
    [[ "$stamp" =~ ^[0-9]{4}- ]] && listed[$name]=$(date -u -d "$stamp" +%s)
done <"$src/dist-times.txt"
while IFS= read -r -d '' f; do
    rel=${f#"$src/dist/"}
    inst="$prefix/lib/tarvix/$rel"
    if [ "$rel" = Tarvix.ini ]; then
        laid="$src/dist/Tarvix.ini"    # the default settings, not what a run left in build/dist
    else
        laid="$build/dist/$rel"
    fi
    check "$rel installed unchanged" cmp -s "$laid" "$inst"
    check "$rel keeps its time" test "$(stat -c %Y "$inst")" = "${listed[$rel]:-none}"
done < <(find "$src/dist" -type f -print0)

# The launcher leads to the program, and the installation's mark beside the program names it.
check "launcher in bin" test -x "$prefix/bin/tarvix"
check "launcher starts the installed program" test "$(readlink -f "$prefix/bin/tarvix")" = "$prefix/lib/tarvix/Tarvix"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/tarvix" --version 2>&1)
check "launcher --version without a display: $out" test $? -eq 0 -a "$out" = "Tarvix 1.00"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/tarvix" --help 2>&1)
check "launcher --help names the program as installed: $(head -1 <<<"$out")" test "$(head -1 <<<"$out")" = "Usage: tarvix [--help] [--version]"
check "tarvix manual page" cmp -s "$src/docs/tarvix.1" "$prefix/share/man/man1/tarvix.1"
out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$prefix/share/man/man1/tarvix.1" 2>&1 >/dev/null)
check "tarvix manual page reads without a warning: $out" test -z "$out"
check "installation mark names the launcher" grep -qx "Launcher=$prefix/bin/tarvix" "$prefix/lib/tarvix/installation.ini"
check "installation mark in the manifest" grep -qx "$prefix/lib/tarvix/installation.ini" "$build/install_manifest.txt"

# Desktop entry, metainfo and icons, and what the validators say: not an error, not a warning, not a hint.
desktop="$prefix/share/applications/$id.desktop"
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
check "desktop entry" test -f "$desktop"
check "desktop entry starts the launcher" grep -qx "Exec=\"$prefix/bin/tarvix\"" "$desktop"
check "desktop entry names the icon" grep -qx "Icon=$id" "$desktop"
check "desktop entry names the window's class" grep -qx "StartupWMClass=Tarvix" "$desktop"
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

"$src/scripts/make-demo-prefix" "$work/wine" >/dev/null
defaults=$(cat "$prefix/lib/tarvix/Tarvix.ini")

start_and_end() { # [VAR=value...]: runs the installed program for a moment as $user (empty: this user)
                  # and ends it with SIGTERM; answers its exit code. HOME and XDG_CONFIG_HOME come from
                  # $home and $config (empty: unset).
    # A sanitizer build keeps its checks, but for leaks: Qt's own are known only to the suite's list.
    local cmd=(env -i PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen WINEPREFIX="$work/wine"
               ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}")
    [ -n "$home" ] && cmd+=(HOME="$home")
    [ -n "$config" ] && cmd+=(XDG_CONFIG_HOME="$config")
    cmd+=("$@" "$prefix/bin/tarvix")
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

# The user who installed it, as with --prefix ~/.local: the program folder is writable, yet the live
# settings go to the user's configuration folder; the installed file stays the defaults.
user="" home="$work/owner" config="$work/owner/.config"
mkdir -p "$home"
start_and_end
check "owner: installed program ends cleanly (stderr: $(cat "$work/err"))" test $? -eq 0
owner_settings="$config/Tarvix/Tarvix.ini"
check "owner: settings in the user's configuration folder" test -f "$owner_settings"
check "owner: settings name the compiler of the registry" grep -q "^InstDir=$work/wine/.*/mikroPascal PRO for PIC" "$owner_settings"
check "owner: program folder's settings untouched" test "$(cat "$prefix/lib/tarvix/Tarvix.ini")" = "$defaults"
check "owner: nothing else written into the program folder" test -z "$(find "$prefix/lib/tarvix" -newer "$prefix/lib/tarvix/installation.ini" -type f)"

# The window on an X server: its class (WM_CLASS, as the desktop reads it) is the one the desktop entry
# names, so that the desktop shows the running window under the entry's icon. (A sanitizer build runs
# it without strict_string_checks: on X, libxkbcommon-x11 hands strndup a length past its string's
# end, which that check reports in the library, not in the program.)
if command -v xvfb-run >/dev/null && command -v xprop >/dev/null; then
    wmclass=$(env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$config" WINEPREFIX="$work/wine" \
                  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0:strict_string_checks=0" \
                  UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" xvfb-run -a bash -c '
        "$1" >"$2/window.log" 2>&1 &
        pid=$!
        # Up to 30 s: a sanitizer build on a busy machine takes its time.
        for ((i = 0; i < 300; i++)); do
            out=$(xprop -name "Tarvix  v 1.00  by Olbrin" WM_CLASS 2>/dev/null) && break
            sleep 0.1
        done
        kill -TERM "$pid"
        wait "$pid"
        echo "$out"' _ "$prefix/bin/tarvix" "$work" 2>"$work/xvfb.log")
    class=$(sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p' <<<"$wmclass")
    check "the window's class is the desktop entry's StartupWMClass: $wmclass $(tail -3 "$work/window.log")" \
        grep -qx "StartupWMClass=$class" "$desktop"
else
    echo "install: no xvfb-run or xprop here: the window's class is not checked"
fi

# A reinstall keeps every setting: the user's file is not the installation's.
sed -i "s|^Compiler=.*|Compiler=1\r|; s|^MainLeft=.*|MainLeft=111\r|" "$owner_settings"
kept=$(cat "$owner_settings")
cmake --install "$build" --prefix "$prefix" >"$work/install2.log" 2>&1
check "reinstall succeeds" test $? -eq 0
check "reinstall keeps the user's settings" test "$(cat "$owner_settings")" = "$kept"
start_and_end
check "owner: start after the reinstall ends cleanly" test $? -eq 0
check "owner: the compiler chosen before the reinstall" grep -q "^Compiler=1" "$owner_settings"
check "owner: the window place from before the reinstall" grep -q "^MainLeft=111" "$owner_settings"
check "owner: the folder of the compiler from before the reinstall" grep -q "^InstDir=$work/wine/" "$owner_settings"

# Without a home folder nothing is written, least of all /.config below the root.
root_settings=/.config/Tarvix/Tarvix.ini
before=$(stat -c %Y "$root_settings" 2>/dev/null || echo none)
home="" config=""
start_and_end
check "no home folder: ends cleanly (stderr: $(cat "$work/err"))" test $? -eq 0
check "no home folder: nothing written below the root" test "$(stat -c %Y "$root_settings" 2>/dev/null || echo none)" = "$before"
check "no home folder: program folder's settings untouched" test "$(cat "$prefix/lib/tarvix/Tarvix.ini")" = "$defaults"

# An ordinary user on the same installation: the program finds its distribution through the launcher
# and the compiler through the registry; ended as a desktop session ends it (SIGTERM), it writes its
# settings into that user's configuration folder, never sees the owner's, never the program folder.
user=nobody
[ "$(id -u)" -eq 0 ] || user=""
home="$work/home" config="$work/config"
mkdir -p "$home" "$config"
if [ -n "$user" ]; then
    chown -R "$user" "$home" "$config" "$work/wine"
else
    chmod -R a-w "$prefix/lib/tarvix"    # read-only for this user as for an ordinary user
fi
settings="$config/Tarvix/Tarvix.ini"

start_and_end
check "installed program ends cleanly (stderr: $(cat "$work/err"))" test $? -eq 0
check "settings in the user's configuration folder" test -f "$settings"
check "settings name the program folder" grep -q "^CfgDir=$prefix/lib/tarvix" "$settings"
check "the owner's settings are not another user's" grep -q "^Compiler=0" "$settings"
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

# tarvix-cli beside the launcher, run by the same ordinary user without a display: it finds its
# program folder through the link, the compiler through WINEPREFIX, and writes nothing there.
cli=(env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$config" XDG_STATE_HOME="$home/state"
     WINEPREFIX="$work/wine" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0")
[ -n "$user" ] && cli=(runuser -u "$user" -- "${cli[@]}")
out=$("${cli[@]}" "$prefix/bin/tarvix-cli" --version 2>&1)
check "tarvix-cli --version without a display: $out" test $? -eq 0 -a "$out" = "tarvix-cli 1.00"
out=$("${cli[@]}" "$prefix/bin/tarvix-cli" --help 2>&1)
check "tarvix-cli --help" test $? -eq 0
check "tarvix-cli --help names the commands" grep -q "^  remove " <<<"$out"
"${cli[@]}" "$prefix/bin/tarvix-cli" frobnicate >/dev/null 2>&1
check "tarvix-cli refuses an unknown command with 2" test $? -eq 2
before=$(find "$work/wine" -newer "$prefix/lib/tarvix/installation.ini" | wc -l)
out=$("${cli[@]}" "$prefix/bin/tarvix-cli" status --compiler mikroPascal 2>&1)
rc=$?
check "tarvix-cli status on the prefix: $out" test $rc -eq 0
check "tarvix-cli status names the compiler folder" grep -q "^Folder:    $work/wine/.*/mikroPascal PRO for PIC" <<<"$out"
check "tarvix-cli status: package not installed" grep -qx "Package:   not installed" <<<"$out"
check "tarvix-cli status writes nothing into the prefix" test "$(find "$work/wine" -newer "$prefix/lib/tarvix/installation.ini" | wc -l)" = "$before"
check "tarvix-cli status leaves the user's settings as they were" grep -q "^InstDir=$elsewhere" "$settings"
check "tarvix-cli loads no GUI library" test -z "$(ldd "$prefix/lib/tarvix/tarvix-cli" | grep -E 'libQt6(Gui|Widgets)')"
check "tarvix-cli link in bin" test "$(readlink -f "$prefix/bin/tarvix-cli")" = "$prefix/lib/tarvix/tarvix-cli"
check "tarvix-cli manual page" cmp -s "$src/docs/tarvix-cli.1" "$prefix/share/man/man1/tarvix-cli.1"
out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$prefix/share/man/man1/tarvix-cli.1" 2>&1 >/dev/null)
check "tarvix-cli manual page reads without a warning: $out" test -z "$out"
completion="$prefix/share/bash-completion/completions/tarvix-cli"
check "tarvix-cli bash completion" bash -n "$completion"
out=$(bash -c 'source "$1" 2>/dev/null; _init_completion() { cur=${COMP_WORDS[COMP_CWORD]}; prev=${COMP_WORDS[COMP_CWORD-1]}; words=("${COMP_WORDS[@]}"); cword=$COMP_CWORD; }
               COMP_WORDS=(tarvix-cli activate P18 fp); COMP_CWORD=3; _tarvix_cli; echo "${COMPREPLY[*]}"' _ "$completion")
check "tarvix-cli completion offers the groups: $out" test "$out" = "fpmath"
check "tarvix-cli bash completion made by the installed program" cmp -s "$completion" <("$prefix/bin/tarvix-cli" completion bash)
check "tarvix-cli zsh completion" test -f "$prefix/share/zsh/site-functions/_tarvix-cli"
check "tarvix-cli fish completion" test -f "$prefix/share/fish/vendor_completions.d/tarvix-cli.fish"
if command -v zsh >/dev/null; then
    check "tarvix-cli zsh completion reads" zsh -n "$prefix/share/zsh/site-functions/_tarvix-cli"
fi
if command -v fish >/dev/null; then
    check "tarvix-cli fish completion reads" fish --no-config -n "$prefix/share/fish/vendor_completions.d/tarvix-cli.fish"
fi

# The same user sets the package up and removes it again: a process with no rights beyond the user's
# own writes every library whole under its name, and afterwards the compiler's files are back as they
# were (size and time), the compiled counterparts of library sources too, which the set-up deletes for
# the compiler to build again from the source and the removal puts back from the package's store.
compiler_files() {
    (cd "$work/wine" && find . -path ./drive_c/users -prune -o -type f -printf '%p %s %T@\n' | sort)
}
tree_before=$(compiler_files)
out=$("${cli[@]}" "$prefix/bin/tarvix-cli" setup --yes --compiler mikroPascal 2>&1)
check "tarvix-cli setup by the same user: $out" test $? -eq 0
out=$("${cli[@]}" "$prefix/bin/tarvix-cli" verify --compiler mikroPascal 2>&1)
check "tarvix-cli verify after that set-up: $out" test $? -eq 0
check "tarvix-cli verify: every library whole" grep -q "^All [0-9]* libraries are whole[.]$" <<<"$out"
check "no temporary file left in the compiler's tree" test -z "$(find "$work/wine" -name '.tarvix-tmp-*')"
out=$("${cli[@]}" "$prefix/bin/tarvix-cli" remove --yes --compiler mikroPascal 2>&1)
check "tarvix-cli remove by the same user: $out" test $? -eq 0
check "the compiler's files as before the set-up" test "$(compiler_files)" = "$tree_before"

[ -z "$user" ] && chmod -R u+w "$prefix/lib/tarvix"

# An installation of an earlier version, without the mark, whose folder held the live settings: the
# next install hands them to the installing user (who has none yet) before the defaults replace them.
rm -f "$prefix/lib/tarvix/installation.ini"
printf 'Tarvix parameters:\r\n\r\nMainLeft=300\r\nMainTop=200\r\n\r\nCfgDir=\r\nInstDir=/old/compiler\r\nCompiler=1\r\nVer=7.60\r\nRLver=1.11\r\n' \
    >"$prefix/lib/tarvix/Tarvix.ini"
old=$(cat "$prefix/lib/tarvix/Tarvix.ini")
HOME="$work/upgrader" XDG_CONFIG_HOME="" cmake --install "$build" --prefix "$prefix" >"$work/install3.log" 2>&1
check "install over an earlier version succeeds" test $? -eq 0
check "the earlier version's settings are the installing user's" test "$(cat "$work/upgrader/.config/Tarvix/Tarvix.ini" 2>/dev/null)" = "$old"
check "the program folder holds the defaults again" test "$(cat "$prefix/lib/tarvix/Tarvix.ini")" = "$defaults"
check "the mark is back" test -f "$prefix/lib/tarvix/installation.ini"

# What users install: a configure without a build type is a Release build, and --strip strips.
cmake -S "$src" -B "$work/configure" -G Ninja -DTARVIX_TESTS=OFF >"$work/configure.log" 2>&1
check "configure without a build type" test $? -eq 0
check "a build without a build type is a Release build" grep -qx "CMAKE_BUILD_TYPE:STRING=Release" "$work/configure/CMakeCache.txt"
cmake --install "$build" --prefix "$work/stripped" --strip >"$work/strip.log" 2>&1
check "cmake --install --strip succeeds" test $? -eq 0
check "the installed program is stripped" test -z "$(readelf -S "$work/stripped/lib/tarvix/Tarvix" | grep -E '\.symtab|\.debug_info')"
check "the stripped program is smaller" test "$(stat -c %s "$work/stripped/lib/tarvix/Tarvix")" -lt "$(stat -c %s "$build/dist/Tarvix")"

echo "install: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
