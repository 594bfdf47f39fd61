#!/bin/sh
# The library's 64-bit twin (x86_64-w64-mingw32, gcc 12 posix), built with
# everything the 32-bit build has - resource file, inspector, sample, fixtures,
# doubles, tests, benchmark - and run under 64-bit Wine (/usr/lib/wine/wine64
# in a win64 prefix inside the build folder):
#   tools/x64-build.sh [--clang] [test]       build everything, run every test
#   tools/x64-build.sh [--clang] package      build what is installed, and zip it (what a
#                                             host takes, the macro author's kit) as
#                                             build-x64/package/quenzel-<version>-win64.zip
#   tools/x64-build.sh [--clang] bench [ARGS] build, run the benchmark (benchmark.json)
# --clang builds with clang 14 for x86_64-w64-mingw32 instead, with every
# warning in the project's own code an error (-Wshorten-64-to-32 included).
# The build folders are build-x64/ and build-x64-clang/ (QUENZEL_X64_BUILD
# overrides the one in use; QUENZEL_JOBS limits the build's parallel jobs).
set -eu
here="$(cd "$(dirname "$0")/.." && pwd)"
toolchain="$here/cmake/x86_64-w64-mingw32.cmake"
build="${QUENZEL_X64_BUILD:-$here/build-x64}"
extra=""
if [ "${1:-}" = "--clang" ]; then
    toolchain="$here/cmake/x86_64-w64-mingw32-clang.cmake"
    build="${QUENZEL_X64_BUILD:-$here/build-x64-clang}"
    extra="-DQUENZEL_WARNINGS_AS_ERRORS=ON"
    shift
fi
job="${1:-test}"
[ "$#" -eq 0 ] || shift
case "$build" in /*) ;; *) build="$PWD/$build" ;; esac
case "$job" in
test | package | bench) ;;
-h | --help) sed -n '2,14s/^# \{0,1\}//p' "$0"; exit 0 ;;
*) echo "usage: $0 [--clang] [test | package | bench [arguments]]" >&2; exit 2 ;;
esac

"$here/tools/setup.sh"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" $extra
# A package needs only what is installed, not the tests and the benchmark.
targets=""
[ "$job" != package ] || targets="--target quenzel_install_set"
cmake --build "$build" ${QUENZEL_JOBS:+-j "$QUENZEL_JOBS"} $targets
cd "$build"
case "$job" in
test)
    # The warm Wine session is a fixture of the tests themselves; the prefix
    # is 64-bit because the build folder says so (wineprefix.arch).
    exec ctest --output-on-failure
    ;;
package)
    exec cpack -G ZIP
    ;;
bench)
    exec "$here/tools/wine-run.sh" --prefix "$build/wineprefix" "$build/bin/quenzel-benchmark.exe" "$@"
    ;;
esac
