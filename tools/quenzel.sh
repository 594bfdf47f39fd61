#!/bin/sh
# One command for each job, on a fresh Debian 12 machine or an old one:
#   tools/quenzel.sh run    install what is missing, build, run quenzel-info
#   tools/quenzel.sh test   install what is missing, build, run every test
#   tools/quenzel.sh install DIR   the same build, installed for hosts into DIR
#   tools/quenzel.sh package       the same, as build/package/quenzel-<version>-win32.zip
# The build folder is build/ (QUENZEL_BUILD overrides it).
set -eu
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUENZEL_BUILD:-$here/build}"
job="${1:-}"
case "$job" in
run | test | package) ;;
install)
    [ -n "${2:-}" ] || { echo "usage: $0 install DIR" >&2; exit 2; }
    ;;
-h | --help) sed -n '2,7s/^# \{0,1\}//p' "$0"; exit 0 ;;
*) echo "usage: $0 run|test|install DIR|package" >&2; exit 2 ;;
esac

"$here/tools/setup.sh"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/cmake/i686-w64-mingw32.cmake"
cmake --build "$build"

if [ "$job" = run ]; then
    shift
    exec "$here/tests/bench/wine-run.sh" --prefix "$build/wineprefix" "$build/bin/quenzel-info.exe" "$@"
fi
if [ "$job" = install ]; then
    exec cmake --install "$build" --prefix "$2"
fi
if [ "$job" = package ]; then
    cd "$build"
    exec cpack -G ZIP
fi
cd "$build"
# One display and one warm Wine session for every test case.
exec "$here/tests/bench/wine-session.sh" "$build/wineprefix" ctest --output-on-failure
