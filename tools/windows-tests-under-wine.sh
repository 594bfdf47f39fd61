#!/bin/sh
# Runs the Windows test bundle as a person on Windows runs it, under Wine's
# cmd, and holds it against CTest's list:
#   windows-tests-under-wine.sh [BUILD]
# BUILD (default build/) is a build folder in which tools/quenzel.sh
# windows-tests made package/quenzel-tests-<version>-win32.zip (-win64). The
# bundle is unpacked into a fresh temporary folder and run with
# `cmd /c run-tests.cmd` in a fresh prefix of the build's kind, on a display of
# its own (tools/wine-session.sh, set up as tools/wine-run.sh sets up every
# prefix). Then every CTest entry that runs a Windows program must have run
# once, the runner's summary must count them all, none may have failed, and
# the runner must have removed its one-run folder.
# The runner's output goes to standard output; the folder is removed at the
# end unless QUENZEL_KEEP_BUNDLE_RUN=1. Exit status: 0 when the run matches
# CTest's list and passed, 1 otherwise, 2 on a usage error.
set -eu
here="$(cd "$(dirname "$0")/.." && pwd)"
case "${1:-}" in
-h | --help) sed -n '2,15s/^# \{0,1\}//p' "$0"; exit 0 ;;
-*) echo "usage: $0 [BUILD]" >&2; exit 2 ;;
esac
[ "$#" -le 1 ] || { echo "usage: $0 [BUILD]" >&2; exit 2; }
build="${1:-$here/build}"
case "$build" in /*) ;; *) build="$PWD/$build" ;; esac
fail() {
    echo "windows-tests-under-wine.sh: $*" >&2
    exit 1
}

bundle="$(ls "$build"/package/quenzel-tests-*.zip 2>/dev/null | head -n1)"
[ -n "$bundle" ] || fail "no quenzel-tests-*.zip in $build/package (tools/quenzel.sh windows-tests first)"
name="$(basename "$bundle" .zip)"
work="$(mktemp -d /tmp/quenzel-bundle-run.XXXXXX)"
cleanup() {
    [ "${QUENZEL_KEEP_BUNDLE_RUN:-}" = 1 ] || rm -rf "$work" "$work.lock" "$work.session.lock"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
(cd "$work" && cmake -E tar xf "$bundle") || fail "cannot unpack $bundle"
cp "$build/wineprefix.arch" "$work/prefix.arch"

status=0
"$here/tools/wine-session.sh" "$work/prefix" "$here/tools/wine-run.sh" --prefix "$work/prefix" \
    cmd /c "Z:$(echo "$work/$name/run-tests.cmd" | tr / '\\')" | tr -d '\r' | tee "$work/run.txt" ||
    status=$?
# The status of the pipe is tee's: the runner's is read from its summary.

# What CTest runs of the bundle: each entry whose command is a Windows
# program of the build, under the Wine wrapper.
ctest --test-dir "$build" --show-only=json-v1 | python3 -c '
import json, sys
for test in json.load(sys.stdin)["tests"]:
    command = test.get("command") or []
    if command and command[0].endswith("/wine-run.sh") and command[3].endswith(".exe"):
        print(test["name"].replace("/", "_"))
' | sort >"$work/expected.txt"
find "$work/$name/results" -mindepth 2 -maxdepth 2 -name '*.log' -printf '%f\n' | sed 's/\.log$//' |
    sort >"$work/ran.txt"
expected="$(wc -l <"$work/expected.txt")"
summary="$(tail -n1 "$work/run.txt")"
echo "CTest runs $expected of these cases; the runner ran $(wc -l <"$work/ran.txt"): $summary"
if ! cmp -s "$work/expected.txt" "$work/ran.txt"; then
    echo "cases CTest runs and the runner did not (<), or the other way round (>):"
    diff "$work/expected.txt" "$work/ran.txt" | grep '^[<>]' || true
    status=1
fi
counted="$(echo "$summary" | sed -n 's/^\([0-9]*\) passed, \([0-9]*\) failed, \([0-9]*\) skipped$/\1 \2 \3/p')"
[ -n "$counted" ] || fail "the runner's last line is no summary: $summary"
set -- $counted
[ $(($1 + $2 + $3)) -eq "$expected" ] || { echo "the summary counts $(($1 + $2 + $3)) cases"; status=1; }
[ "$2" -eq 0 ] || status=1
# The runner gives back the machine's one-run folder when it ends.
for left in "$work"/prefix/drive_c/ProgramData/quenzel-tests-*.running; do
    [ -d "$left" ] || continue
    echo "the runner left C:\ProgramData\$(basename "$left") behind"
    status=1
done
exit $status
