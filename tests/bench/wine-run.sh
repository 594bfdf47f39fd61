#!/bin/sh
# Runs one Windows program under Wine for CTest and the tools:
#   wine-run.sh --prefix DIR program.exe [arguments...]
#   wine-run.sh --prefix DIR --prepare      only makes the prefix
# Makes the private 32-bit prefix DIR once, starts Xvfb when no display is
# given (and stops it again), keeps Wine quiet, and runs one program at a time
# per prefix, since all of them share one wineserver and one display. Inside
# tests/bench/wine-session.sh (QUENZEL_WINE_SESSION set) the wineserver stays
# up between programs, so each one starts warm; the session ends it.
set -eu

prefix=""
if [ "${1:-}" = "--prefix" ]; then
    prefix="$2"
    shift 2
fi
[ -n "$prefix" ] || prefix="${WINEPREFIX:-$PWD/wineprefix}"
# Wine takes only an absolute prefix.
case "$prefix" in /*) ;; *) prefix="$PWD/$prefix" ;; esac
[ "$#" -ge 1 ] || { echo "usage: $0 --prefix DIR program [arguments]" >&2; exit 2; }

export WINEPREFIX="$prefix"
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$(dirname "$prefix")"

exec 9>"$prefix.lock"
flock 9

if [ ! -f "$prefix/.quenzel-ready" ]; then
    rm -rf "$prefix"
    wineboot -i >/dev/null 2>&1 || true
    # No window manager on Xvfb: unmanaged windows close at once.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    # A crash must end the process, never wait in a crash dialog.
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    wineserver -w
    touch "$prefix/.quenzel-ready"
fi

[ "$1" != "--prepare" ] || exit 0

xvfb_pid=""
stop() {
    if [ -z "${QUENZEL_WINE_SESSION:-}" ]; then
        wineserver -k >/dev/null 2>&1 || true
        wineserver -w >/dev/null 2>&1 || true
    fi
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    [ -z "${display_file:-}" ] || rm -f "$display_file"
}
trap stop EXIT
trap 'exit 130' INT TERM

if [ -z "${DISPLAY:-}" ]; then
    display_file="$(mktemp)"
    Xvfb -displayfd 8 -nolisten tcp -screen 0 1280x1024x24 8>"$display_file" 9>&- >/dev/null 2>&1 &
    xvfb_pid=$!
    i=0
    while [ ! -s "$display_file" ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done
    [ -s "$display_file" ] || { echo "wine-run: Xvfb did not start" >&2; exit 1; }
    export DISPLAY=":$(head -n1 "$display_file")"
fi

# The lock is this script's: processes that Wine starts and keeps (its
# services, inside a session) must not hold it.
status=0
wine "$@" 9>&- || status=$?
exit $status
