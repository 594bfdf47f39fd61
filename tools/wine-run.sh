#!/bin/sh
# Runs one Windows program under Wine for CTest and the tools:
#   wine-run.sh --prefix DIR program.exe [arguments...]
#   wine-run.sh --prefix DIR --prepare      only makes the prefix
# Makes the private prefix DIR once, keeps Wine quiet, and runs one
# program at a time per prefix, since all of them share one wineserver and one
# display. Where tools/wine-session.sh keeps a session of DIR open (CTest's
# set-up writes DIR.session; QUENZEL_WINE_SESSION names the prefix of a
# session around a command) the program starts warm on the session's
# display; under CTest it runs in the prefix of the pool the test was given
# (CTEST_RESOURCE_GROUP_0_WINEPREFIXES), in DIR itself when none was. Outside
# a session, without a display, the run is a session of its own, which starts
# Xvfb and stops it again.
# The prefix is 32-bit (wine) unless QUENZEL_WINE_ARCH or the file DIR.arch
# (the 64-bit build writes it) says win64: then the 64-bit loader runs.
# QUENZEL_WINE_BESIDE=1 runs the program beside others of the prefix (two test
# bundles at once): the lock is given back once the prefix is made.
# Exit status: the program's; 2 on a usage error.
set -eu
case "${1:-}" in
-h | --help) sed -n '2,19s/^# \{0,1\}//p' "$0"; exit 0 ;;
esac

prefix=""
if [ "${1:-}" = "--prefix" ]; then
    prefix="$2"
    shift 2
fi
[ -n "$prefix" ] || prefix="${WINEPREFIX:-$PWD/wineprefix}"
# Wine takes only an absolute prefix.
case "$prefix" in /*) ;; *) prefix="$PWD/$prefix" ;; esac
[ "$#" -ge 1 ] || { echo "usage: $0 --prefix DIR program [arguments]" >&2; exit 2; }
# The pool's prefixes are of the kind of the one they were copied from.
arch="${QUENZEL_WINE_ARCH:-$(cat "$prefix.arch" 2>/dev/null || echo win32)}"

in_session=""
if [ "${QUENZEL_WINE_SESSION:-}" = "$prefix" ]; then
    in_session=1
elif [ -f "$prefix.session" ] && [ "$1" != "--prepare" ]; then
    # A test's prefix of the pool ("id:3,slots:1"), or DIR itself (0).
    number=0
    if [ "${CTEST_RESOURCE_GROUP_COUNT:-0}" -gt 0 ]; then
        number="$(echo "${CTEST_RESOURCE_GROUP_0_WINEPREFIXES:-}" | sed -n 's/^id:\([0-9]*\),.*/\1/p')"
    fi
    line="$(grep "^${number:-0} " "$prefix.session" || true)"
    pid="${line##* }"
    # A session whose display is gone was stopped and is no session.
    if [ -n "$line" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null || true)" = Xvfb ]; then
        prefix="$(echo "$line" | cut -d' ' -f2)"
        DISPLAY="$(echo "$line" | cut -d' ' -f3)"
        export DISPLAY
        in_session=1
    fi
fi
if [ -z "$in_session" ] && [ -z "${DISPLAY:-}" ] && [ "$1" != "--prepare" ]; then
    exec "$(dirname "$0")/wine-session.sh" "$prefix" "$0" --prefix "$prefix" "$@"
fi

loader=wine
if [ "$arch" = win64 ]; then
    # Debian's wine command always starts the 32-bit loader.
    loader=/usr/lib/wine/wine64
    export WINELOADER="$loader"
fi
export WINEPREFIX="$prefix"
export WINEARCH="$arch"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$(dirname "$prefix")"

exec 9>"$prefix.lock"
flock 9

if [ ! -f "$prefix/.quenzel-ready" ]; then
    rm -rf "$prefix"
    $loader wineboot -i >/dev/null 2>&1 || true
    # No window manager on Xvfb: unmanaged windows close at once.
    $loader reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    # A crash must end the process, never wait in a crash dialog.
    $loader reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    wineserver -w
    touch "$prefix/.quenzel-ready"
fi
# Wine's own fonts (fonts-wine, which tools/setup.sh installs): this Wine reads
# fonts only from the prefix's Fonts folder, and wineboot puts none there, so
# they are linked in, also into a prefix made before they were installed.
# Without its Marlett the title bars' buttons draw as "0 1 r".
wine_fonts=/usr/share/wine/fonts
prefix_fonts="$prefix/drive_c/windows/Fonts"
if [ -f "$wine_fonts/marlett.ttf" ] && [ -d "$prefix_fonts" ] && [ ! -e "$prefix_fonts/marlett.ttf" ]; then
    for font in "$wine_fonts"/*; do
        [ -e "$prefix_fonts/${font##*/}" ] || ln -s "$font" "$prefix_fonts/"
    done
fi

[ "$1" != "--prepare" ] || exit 0
[ "${QUENZEL_WINE_BESIDE:-}" != 1 ] || exec 9>&-

# Outside a session (a display of the caller's), the run ends its server.
stop() {
    if [ -z "$in_session" ]; then
        wineserver -k >/dev/null 2>&1 || true
        wineserver -w >/dev/null 2>&1 || true
    fi
}
trap stop EXIT
trap 'exit 130' INT TERM

# The locks are the scripts': processes that Wine starts and keeps (its
# services, inside a session) must not hold them.
run() {
    status=0
    started=$(date +%s%N)
    $loader "$@" 8>&- 9>&- || status=$?
    elapsed=$(( ($(date +%s%N) - started) / 1000000 ))
}
run "$@"
# Now and then, under load, the loader gives up before the program starts: it
# fails within a few milliseconds and prints nothing (seen in CI, about once
# in thousands of starts). A program that runs takes longer, but in a warm
# prefix of the pool not by much: the inspector has ended, printed and
# failed in 59 ms, and a second run then printed its answer twice. Such a
# start, under 25 ms, is tried once more.
if [ "$status" -ne 0 ] && [ "$elapsed" -lt 25 ]; then
    echo "wine-run.sh: Wine did not start $1 (status $status after $elapsed ms); starting it again" >&2
    run "$@"
# Rarely (once in some 15,000 cases of CI, with a program that had printed
# its result), the loader itself dies of SIGSEGV as the process ends, after
# Wine's handlers are gone: a fault of our code would have been a Windows
# exception. Such a run is made once more, and its second result stands.
elif [ "$status" -eq 139 ]; then
    echo "wine-run.sh: the Wine loader died of SIGSEGV running $1 (after $elapsed ms); running it again" >&2
    run "$@"
fi
exit $status
