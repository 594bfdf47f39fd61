#!/bin/sh
# Runs the Windows test bundle as a person on Windows runs it, under Wine's
# cmd, and holds it against CTest's list:
#   windows-tests-under-wine.sh [BUILD]
#   windows-tests-under-wine.sh BUILD32 BUILD64
# BUILD (default build/) is a build folder in which tools/quenzel.sh
# windows-tests made package/quenzel-tests-<version>-win32.zip (-win64). The
# bundle is unpacked into a fresh temporary folder and run with
# `cmd /c run-tests.cmd` in a fresh prefix of the build's kind, on a display of
# its own (tools/wine-session.sh, set up as tools/wine-run.sh sets up every
# prefix). Given a 32- and a 64-bit build, both bundles run at once in one
# 64-bit prefix, as two prompts on one Windows machine run them. Then, for
# each bundle, every CTest entry of its build that runs a Windows program must
# have run once, the runner's summary must count them all, none may have
# failed, and the runner must have removed its one-run folder.
# The runners' output goes to standard output, each line led by the bundle's
# name when two run; the folder is removed at the end unless
# QUENZEL_KEEP_BUNDLE_RUN=1. Exit status: 0 when every run matches CTest's
# list and passed, 1 otherwise, 2 on a usage error.
set -eu
here="$(cd "$(dirname "$0")/.." && pwd)"
usage() {
    echo "usage: $0 [BUILD] | BUILD32 BUILD64" >&2
    exit 2
}
case "${1:-}" in
-h | --help) sed -n '2,19s/^# \{0,1\}//p' "$0"; exit 0 ;;
-*) usage ;;
esac
[ "$#" -le 2 ] || usage
[ "$#" -ge 1 ] || set -- "$here/build"
fail() {
    echo "windows-tests-under-wine.sh: $*" >&2
    exit 1
}
absolute() {
    case "$1" in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac
}

work="$(mktemp -d /tmp/quenzel-bundle-run.XXXXXX)"
cleanup() {
    [ "${QUENZEL_KEEP_BUNDLE_RUN:-}" = 1 ] || rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Each build's bundle, unpacked into work/NAME; the prefix is of the kind of
# the last build given (the 64-bit one when there are two).
names=""
for build in "$@"; do
    build="$(absolute "$build")"
    bundle="$(ls "$build"/package/quenzel-tests-*.zip 2>/dev/null | head -n1)"
    [ -n "$bundle" ] || fail "no quenzel-tests-*.zip in $build/package (tools/quenzel.sh windows-tests first)"
    name="$(basename "$bundle" .zip)"
    case " $names " in *" $name "*) fail "$name is given twice: give a 32- and a 64-bit build" ;; esac
    names="$names $name"
    (cd "$work" && cmake -E tar xf "$bundle") || fail "cannot unpack $bundle"
    echo "$build" >"$work/$name.build"
    cp "$build/wineprefix.arch" "$work/prefix.arch"
done
if [ "$#" -eq 2 ] && [ "$(cat "$work/prefix.arch")" != win64 ]; then
    fail "two bundles run at once in a 64-bit prefix: give the 32-bit build first, then the 64-bit one"
fi

# One runner, or two at once in one session, each line then led by the
# bundle's name. The status of a pipe is its last command's: each runner's is
# read from its summary.
run="$work/run.sh"
echo 'set -u' >"$run"
for name in $names; do
    cmd="Z:$(echo "$work/$name/run-tests.cmd" | tr / '\\')"
    line="'$here/tools/wine-run.sh' --prefix '$work/prefix' cmd /c '$cmd' 2>&1 | tr -d '\\r' | tee '$work/$name.txt'"
    if [ "$#" -eq 2 ]; then
        printf '%s\n' "QUENZEL_WINE_BESIDE=1 $line | sed 's/^/$name: /' &" >>"$run"
    else
        printf '%s\n' "$line" >>"$run"
    fi
done
echo wait >>"$run"
"$here/tools/wine-session.sh" "$work/prefix" sh "$run" || true

status=0
for name in $names; do
    build="$(cat "$work/$name.build")"
    # What CTest runs of the bundle: each entry whose command is a Windows
    # program of the build, under the Wine wrapper.
    ctest --test-dir "$build" --show-only=json-v1 | python3 -c '
import json, sys
for test in json.load(sys.stdin)["tests"]:
    command = test.get("command") or []
    if command and command[0].endswith("/wine-run.sh") and command[3].endswith(".exe"):
        print(test["name"].replace("/", "_"))
' | sort >"$work/$name.expected"
    find "$work/$name/results" -mindepth 2 -maxdepth 2 -name '*.log' -printf '%f\n' |
        sed 's/\.log$//' | sort >"$work/$name.ran"
    expected="$(wc -l <"$work/$name.expected")"
    summary="$(tail -n1 "$work/$name.txt")"
    echo "$name: CTest runs $expected of these cases; the runner ran $(wc -l <"$work/$name.ran"): $summary"
    if ! cmp -s "$work/$name.expected" "$work/$name.ran"; then
        echo "$name: cases CTest runs and the runner did not (<), or the other way round (>):"
        diff "$work/$name.expected" "$work/$name.ran" | grep '^[<>]' || true
        status=1
    fi
    counted="$(echo "$summary" | sed -n 's/^\([0-9]*\) passed, \([0-9]*\) failed, \([0-9]*\) skipped$/\1 \2 \3/p')"
    if [ -z "$counted" ]; then
        echo "$name: the runner's last line is no summary: $summary"
        status=1
        continue
    fi
    set -- $counted
    [ $(($1 + $2 + $3)) -eq "$expected" ] || { echo "$name: the summary counts $(($1 + $2 + $3)) cases"; status=1; }
    [ "$2" -eq 0 ] || status=1
done
# Each runner gives back its one-run folder when it ends.
for left in "$work"/prefix/drive_c/ProgramData/quenzel-tests-*.running; do
    [ -d "$left" ] || continue
    echo "a runner left C:\\ProgramData\\$(basename "$left") behind"
    status=1
done
exit $status
