#!/bin/sh
# One command for each job, on a fresh Debian 12 machine or an old one:
#   tools/quenzel.sh run    install what is missing, build, run quenzel-info
#   tools/quenzel.sh test   install what is missing, build, run every test
#   tools/quenzel.sh bench  install what is missing, build, run the benchmark
#                           (a table, and bench.json in the build folder)
# The build folder is build/ (QUENZEL_BUILD overrides it).
set -eu
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUENZEL_BUILD:-$here/build}"
job="${1:-}"
case "$job" in
run | test | bench) ;;
*) echo "usage: $0 run|test|bench" >&2; exit 2 ;;
esac

"$here/tools/setup.sh"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/cmake/i686-w64-mingw32.cmake"
cmake --build "$build"

if [ "$job" = run ]; then
    shift
    exec "$here/tests/bench/wine-run.sh" --prefix "$build/wineprefix" "$build/bin/quenzel-info.exe" "$@"
fi
if [ "$job" = bench ]; then
    shift
    exec "$here/tests/bench/wine-run.sh" --prefix "$build/wineprefix" "$build/bin/quenzel-bench.exe" "$@"
fi
cd "$build"
exec ctest --output-on-failure
