#!/bin/sh
# Runs a command (a whole ctest run, say) inside one Wine session:
#   wine-session.sh PREFIX command [arguments...]
# Starts one Xvfb for the whole command when no display is given, and has
# every wine-run.sh inside it keep the prefix's wineserver up, so that each
# program starts warm; ends the wineserver and Xvfb afterwards.
set -eu
[ "$#" -ge 2 ] || { echo "usage: $0 PREFIX command [arguments]" >&2; exit 2; }
prefix="$1"
shift
# Wine takes only an absolute prefix.
case "$prefix" in /*) ;; *) prefix="$PWD/$prefix" ;; esac

# One session per prefix at a time: its end stops the prefix's wineserver.
mkdir -p "$(dirname "$prefix")"
exec 8>"$prefix.session.lock"
flock 8

xvfb_pid=""
display_file=""
stop() {
    WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 || true
    WINEPREFIX="$prefix" wineserver -w >/dev/null 2>&1 || true
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    [ -z "$display_file" ] || rm -f "$display_file"
}
trap stop EXIT
trap 'exit 130' INT TERM

if [ -z "${DISPLAY:-}" ]; then
    display_file="$(mktemp)"
    Xvfb -displayfd 7 -nolisten tcp -screen 0 1280x1024x24 7>"$display_file" 8>&- >/dev/null 2>&1 &
    xvfb_pid=$!
    i=0
    while [ ! -s "$display_file" ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done
    [ -s "$display_file" ] || { echo "wine-session: Xvfb did not start" >&2; exit 1; }
    DISPLAY=":$(head -n1 "$display_file")"
    export DISPLAY
fi

# The session's own server and Wine's own processes (services, the desktop,
# the COM service), started with nothing of the caller's open: started by a
# test program, they would inherit its output, and whoever reads that (ctest)
# would wait for them to end.
export QUENZEL_WINE_SESSION="$prefix"
"$(dirname "$0")/wine-run.sh" --prefix "$prefix" --prepare
WINEPREFIX="$prefix" WINEDEBUG=-all wineserver -p </dev/null >/dev/null 2>&1 8>&-
"$(dirname "$0")/wine-run.sh" --prefix "$prefix" cmd /c exit </dev/null >/dev/null 2>&1 8>&-
status=0
"$@" || status=$?
exit $status
