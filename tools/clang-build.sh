#!/bin/sh
# Builds the library and its tests once more with a second compiler, clang 14
# for i686-w64-mingw32 (mingw-w64 headers, gcc's runtime, GNU ld), with every
# warning in the project's own code an error, and runs that build's tests.
#   tools/clang-build.sh [--help]
# The build folder is build-clang/ (QUENZEL_CLANG_BUILD overrides it).
set -eu
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUENZEL_CLANG_BUILD:-$here/build-clang}"
case "${1:-}" in
"") ;;
-h | --help) sed -n '2,6s/^# \{0,1\}//p' "$0"; exit 0 ;;
*) echo "usage: $0 [--help]" >&2; exit 2 ;;
esac

"$here/tools/setup.sh"
cmake -S "$here" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/i686-w64-mingw32-clang.cmake" -DQUENZEL_WARNINGS_AS_ERRORS=ON
cmake --build "$build"
cd "$build"
exec ctest --output-on-failure
