#!/bin/sh
# Builds the library's 64-bit twin (x86_64-w64-mingw32, gcc 12 posix) with
# everything the 32-bit build has - resource file, inspector, sample, fixtures,
# doubles, tests, benchmark - and runs all its tests under 64-bit Wine
# (/usr/lib/wine/wine64 in a win64 prefix inside the build folder).
#   tools/x64-build.sh [--clang] [--help]
# --clang builds the same with clang 14 for x86_64-w64-mingw32, with every
# warning in the project's own code an error, and runs its tests.
# The build folders are build-x64/ and build-x64-clang/ (QUENZEL_X64_BUILD
# overrides the one in use; QUENZEL_JOBS limits the build's parallel jobs).
set -eu
here="$(cd "$(dirname "$0")/.." && pwd)"
toolchain="$here/cmake/x86_64-w64-mingw32.cmake"
build="${QUENZEL_X64_BUILD:-$here/build-x64}"
extra=""
case "${1:-}" in
"") ;;
--clang)
    toolchain="$here/cmake/x86_64-w64-mingw32-clang.cmake"
    build="${QUENZEL_X64_BUILD:-$here/build-x64-clang}"
    extra="-DQUENZEL_WARNINGS_AS_ERRORS=ON"
    ;;
-h | --help) sed -n '2,10s/^# \{0,1\}//p' "$0"; exit 0 ;;
*) echo "usage: $0 [--clang] [--help]" >&2; exit 2 ;;
esac
case "$build" in /*) ;; *) build="$PWD/$build" ;; esac

"$here/tools/setup.sh"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" $extra
cmake --build "$build" ${QUENZEL_JOBS:+-j "$QUENZEL_JOBS"}
cd "$build"
# One display and one warm Wine session for every test case; the prefix is
# 64-bit because the build folder says so (wineprefix.arch).
exec "$here/tests/bench/wine-session.sh" "$build/wineprefix" ctest --output-on-failure
