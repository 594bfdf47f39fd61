#!/bin/sh
# Warm Wine sessions: a display of their own and a wineserver, with Wine's own
# services, kept up from before the first program to after the last, so that
# each program tools/wine-run.sh starts there starts warm (about 0.15 s
# instead of 0.8 s).
#   wine-session.sh PREFIX command [arguments...]
#       one session around a command: the prefix's server (and Xvfb, when no
#       DISPLAY is given) are started, the command runs, both end with it
#   wine-session.sh --open PREFIX
#       CTest's first set-up: PREFIX, made if it is not yet, warm on a
#       display of its own until --close; any session PREFIX.session still
#       names (of a run that was stopped) is ended first
#   wine-session.sh --pool PREFIX N
#       CTest's second set-up: N prefixes of the pool, PREFIX.pool/1 to N,
#       each a fresh copy of PREFIX (its registry as the set-ups before left
#       it), each warm on a display of its own
#   wine-session.sh --close PREFIX
#       CTest's clean-up: ends every server and display PREFIX.session names
# PREFIX.session holds one line per prefix of the session: its number (0 for
# PREFIX itself), its folder, its display and its Xvfb's process id. There
# tools/wine-run.sh finds the display and the prefix a test runs in: the one
# of the pool CTest gave the test (RESOURCE_GROUPS wineprefixes:1), PREFIX
# itself otherwise. Exit status: 0, or 1 when a display or a server did not
# start, 2 on a usage error.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"

usage() {
    echo "usage: $0 PREFIX command [arguments] | --open PREFIX | --pool PREFIX N | --close PREFIX" >&2
    echo "($0 --help says more)" >&2
    exit 2
}

fail() {
    echo "wine-session.sh: $*" >&2
    exit 1
}

# Wine takes only an absolute prefix.
absolute() {
    case "$1" in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac
}

# start_display: an Xvfb of its own, sharing none of the caller's files (ctest
# waits for whatever holds a test's output); sets display and xvfb_pid.
start_display() {
    display_file="$(mktemp)"
    Xvfb -displayfd 7 -nolisten tcp -screen 0 1280x1024x24 7>"$display_file" </dev/null >/dev/null 2>&1 8>&- 9>&- &
    xvfb_pid=$!
    i=0
    while [ ! -s "$display_file" ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i + 1)); done
    display=":$(head -n1 "$display_file")"
    rm -f "$display_file"
    [ "$display" != ":" ] || { stop_display "$xvfb_pid"; fail "Xvfb did not start"; }
}

# warm PREFIX DISPLAY: the prefix made if it is not yet, its own server kept
# up, and Wine's own processes (services, the desktop, the COM service)
# started with nothing of the caller's open: started by a test program, they
# would inherit its output, and whoever reads that (ctest) would wait for
# them to end. Fails (status 1) with a message.
warm() {
    DISPLAY="$2" QUENZEL_WINE_SESSION="$1" "$here/wine-run.sh" --prefix "$1" --prepare \
        </dev/null >/dev/null 8>&- || { echo "wine-session.sh: cannot make the prefix $1" >&2; return 1; }
    # A server left by a session that was stopped knows another display.
    stop_server "$1"
    WINEPREFIX="$1" WINEDEBUG=-all wineserver -p </dev/null >/dev/null 2>&1 8>&- ||
        { echo "wine-session.sh: the wineserver of $1 did not start" >&2; return 1; }
    # `cmd /c exit` that runs ends with 0: any other status is a start that
    # Wine gave up on (now and then under load, and not always within the
    # few milliseconds wine-run.sh retries by itself), so it is tried thrice.
    tries=0
    until DISPLAY="$2" QUENZEL_WINE_SESSION="$1" "$here/wine-run.sh" --prefix "$1" cmd /c exit \
        </dev/null >/dev/null 2>&1 8>&-; do
        tries=$((tries + 1))
        [ $tries -lt 3 ] ||
            { echo "wine-session.sh: Wine's own services did not start in $1" >&2; return 1; }
    done
}

# stop_server PREFIX: ends the prefix's server, which writes its registry out.
stop_server() {
    WINEPREFIX="$1" wineserver -k >/dev/null 2>&1 || true
    WINEPREFIX="$1" wineserver -w >/dev/null 2>&1 || true
}

stop_display() {
    kill "$1" 2>/dev/null || true
}

# copy_prefix FROM TO: a fresh copy of a prefix. Wine's programs, libraries
# and tables, which nothing writes, are hard links (a 64-bit prefix is about
# 1.3 GB); the rest is copied: the server writes a registry file that has more
# than one link in place, and a test's files must stay its prefix's own.
copy_prefix() {
    rm -rf "$2"
    cp -al "$1" "$2"
    find "$2" -type f \( ! -path "$2/drive_c/windows/*" -o ! \( -name '*.dll' -o -name '*.exe' \
        -o -name '*.drv' -o -name '*.sys' -o -name '*.ocx' -o -name '*.acm' -o -name '*.cpl' \
        -o -name '*.vxd' -o -name '*.nls' -o -name '*.tlb' -o -name '*.msstyles' \) \) \
        -exec sh -c 'for file; do cp -p "$file" "$file.copy" && mv -f "$file.copy" "$file"; done' sh {} +
}

# close_session FILE: what a session file names ends, servers first; so
# does the file.
close_session() {
    session="$1"
    [ -f "$session" ] || return 0
    # Side by side: each server takes most of a second to end.
    while read -r number folder screen pid; do
        stop_server "$folder" &
    done <"$session"
    wait
    while read -r number folder screen pid; do
        # Only an Xvfb of ours: the number may have been given to another
        # process since a session that was stopped.
        [ "$(cat "/proc/$pid/comm" 2>/dev/null || true)" != Xvfb ] || stop_display "$pid"
    done <"$session"
    rm -f "$session"
}

case "${1:-}" in
-h | --help)
    sed -n '2,26s/^# \{0,1\}//p' "$0"
    exit 0
    ;;
--open)
    [ "$#" -eq 2 ] || usage
    prefix="$(absolute "$2")"
    mkdir -p "$(dirname "$prefix")"
    close_session "$prefix.session"
    start_display
    warm "$prefix" "$display" || { stop_display "$xvfb_pid"; exit 1; }
    echo "0 $prefix $display $xvfb_pid" >"$prefix.session"
    echo "wine-session.sh: $prefix is warm on display $display"
    ;;
--pool)
    [ "$#" -eq 3 ] || usage
    prefix="$(absolute "$2")"
    count="$3"
    case "$count" in '' | *[!0-9]* | 0) usage ;; esac
    line="$(grep '^0 ' "$prefix.session" 2>/dev/null || true)"
    [ -n "$line" ] || fail "no session of $prefix is open (wine-session.sh --open $prefix first)"
    display0="$(echo "$line" | cut -d' ' -f3)"
    # A pool made before in this session goes first.
    grep -v '^0 ' "$prefix.session" >"$prefix.session.old" || true
    echo "$line" >"$prefix.session"
    close_session "$prefix.session.old"
    # The registry on disk as the set-ups before left it.
    stop_server "$prefix"
    pool="$prefix.pool"
    rm -rf "$pool"
    mkdir -p "$pool"
    # Side by side: the copies, then the warm starts (a second or two each),
    # PREFIX's own again among them.
    pids=""
    for number in $(seq 1 "$count"); do
        (
            copy_prefix "$prefix" "$pool/$number"
            # Of the same kind: 32- or 64-bit.
            [ ! -f "$prefix.arch" ] || cp "$prefix.arch" "$pool/$number.arch"
        ) &
        pids="$pids $!"
    done
    failed=0
    for pid in $pids; do wait "$pid" || failed=1; done
    [ "$failed" -eq 0 ] || fail "cannot copy $prefix into $pool"
    pids=""
    for number in $(seq 1 "$count"); do
        (
            start_display
            echo "$number $pool/$number $display $xvfb_pid" >"$pool/$number.session-line"
            warm "$pool/$number" "$display"
        ) &
        pids="$pids $!"
    done
    ( warm "$prefix" "$display0" ) &
    pids="$pids $!"
    for pid in $pids; do wait "$pid" || failed=1; done
    # Even a pool that failed is written down, so that --close ends it.
    cat "$pool"/*.session-line >>"$prefix.session" 2>/dev/null || true
    rm -f "$pool"/*.session-line
    [ "$failed" -eq 0 ] || fail "the pool of $count prefixes did not start"
    echo "wine-session.sh: $count prefixes in $pool, each warm on a display of its own"
    ;;
--close)
    [ "$#" -eq 2 ] || usage
    prefix="$(absolute "$2")"
    close_session "$prefix.session"
    ;;
-*)
    usage
    ;;
*)
    [ "$#" -ge 2 ] || usage
    prefix="$(absolute "$1")"
    shift
    # One session per prefix at a time: its end stops the prefix's server.
    mkdir -p "$(dirname "$prefix")"
    exec 8>"$prefix.session.lock"
    flock 8
    xvfb_pid=""
    stop() {
        stop_server "$prefix"
        [ -z "$xvfb_pid" ] || { stop_display "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null || true; }
    }
    trap stop EXIT
    trap 'exit 130' INT TERM
    # A display of the caller's is used as it is.
    if [ -n "${DISPLAY:-}" ]; then
        display="$DISPLAY"
    else
        start_display
    fi
    warm "$prefix" "$display" || exit 1
    export DISPLAY="$display"
    export QUENZEL_WINE_SESSION="$prefix"
    status=0
    "$@" || status=$?
    exit $status
    ;;
esac
