#!/bin/sh
# One command for each job, on a fresh Debian 12 machine or an old one:
#   tools/quenzel.sh run               build the library, the inspector and the
#                                      sample macro; register the sample, inspect
#                                      it and save its button images
#   tools/quenzel.sh run ARGUMENTS...  build the same, then run quenzel-info ARGUMENTS
#                                      (tools/quenzel.sh run inspect path/to/server.dll)
#   tools/quenzel.sh test              build everything, run every test
#   tools/quenzel.sh install DIR       build, and install what a host takes into DIR
#   tools/quenzel.sh package           build, and zip the same as
#                                      build/package/quenzel-<version>-win32.zip
#   tools/quenzel.sh bench [ARGUMENTS] build everything, run the benchmark (a table,
#                                      and bench.json in the build folder)
#   tools/quenzel.sh test-x64          the same for the 64-bit twin in build-x64/
#   tools/quenzel.sh package-x64       (tools/x64-build.sh test, package: the
#                                      zip quenzel-<version>-win64.zip)
# Each job first installs what is missing (tools/setup.sh). The build folder
# is build/ (QUENZEL_BUILD overrides it; QUENZEL_JOBS limits the build's jobs).
set -eu
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUENZEL_BUILD:-$here/build}"
case "$build" in /*) ;; *) build="$PWD/$build" ;; esac
job="${1:-}"
[ "$#" -eq 0 ] || shift

usage() {
    echo "usage: $0 run [quenzel-info arguments] | test | install DIR | package | bench [arguments]" \
         "| test-x64 | package-x64" >&2
    exit 2
}

configure() {
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/cmake/i686-w64-mingw32.cmake"
}

# cmake --build with the given targets (none: all of them).
build_targets() {
    if [ "$#" -eq 0 ]; then
        cmake --build "$build" ${QUENZEL_JOBS:+-j "$QUENZEL_JOBS"}
    else
        cmake --build "$build" ${QUENZEL_JOBS:+-j "$QUENZEL_JOBS"} --target "$@"
    fi
}

inspector() {
    "$here/tests/bench/wine-run.sh" --prefix "$build/wineprefix" "$build/bin/quenzel-info.exe" "$@"
}

# The main job: what the library makes of the sample macro.
show_sample() {
    sample="$build/bin/examples/quenzel-sample.dll"
    images="$build/sample-images"
    rm -rf "$images"
    echo "== quenzel-info register $sample"
    inspector register "$sample"
    echo
    echo "== quenzel-info inspect $sample"
    inspector inspect "$sample"
    for command in QuenzelSample.Hatch QuenzelSample.Palette; do
        echo
        echo "== quenzel-info info $command --buttons all --save-images $images"
        inspector info "$command" --buttons all --save-images "$images"
    done
    if command -v convert >/dev/null 2>&1; then
        for bitmap in "$images"/*.bmp; do
            convert "$bitmap" "${bitmap%.bmp}.png"
        done
    fi
    echo
    echo "The sample's button images are in $images/ ($(ls "$images" | wc -l) files)."
    echo "More: $build/bin/quenzel-info.exe --help, docs/hosts.md, docs/macros.md."
}

case "$job" in
run)
    "$here/tools/setup.sh"
    configure
    # Only what the job runs: the library, the inspector, the sample and the
    # engine and control stand-ins that load its images.
    build_targets quenzel quenzel_drx quenzel-info quenzel_sample tarnhold_double control_double_both
    if [ "$#" -gt 0 ]; then
        exec "$here/tests/bench/wine-run.sh" --prefix "$build/wineprefix" "$build/bin/quenzel-info.exe" "$@"
    fi
    show_sample
    ;;
test)
    "$here/tools/setup.sh"
    configure
    build_targets
    cd "$build"
    # One display and one warm Wine session for every test case.
    exec "$here/tests/bench/wine-session.sh" "$build/wineprefix" ctest --output-on-failure
    ;;
install)
    [ "$#" -eq 1 ] || usage
    "$here/tools/setup.sh"
    configure
    build_targets
    exec cmake --install "$build" --prefix "$1"
    ;;
package)
    "$here/tools/setup.sh"
    configure
    build_targets
    cd "$build"
    exec cpack -G ZIP
    ;;
bench)
    "$here/tools/setup.sh"
    configure
    build_targets
    exec "$here/tests/bench/wine-run.sh" --prefix "$build/wineprefix" "$build/bin/quenzel-bench.exe" "$@"
    ;;
test-x64)
    exec "$here/tools/x64-build.sh" test
    ;;
package-x64)
    exec "$here/tools/x64-build.sh" package
    ;;
-h | --help)
    sed -n '2,20s/^# \{0,1\}//p' "$0"
    ;;
*)
    usage
    ;;
esac
