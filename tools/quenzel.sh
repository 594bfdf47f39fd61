#!/bin/sh
# One command for each job, on a fresh Debian 12 machine or an old one:
#   tools/quenzel.sh run               build the library, the inspector and the
#                                      sample macro; register the sample, inspect
#                                      it and save its button images
#   tools/quenzel.sh run ARGUMENTS...  build the same, then run quenzel-info ARGUMENTS
#                                      (tools/quenzel.sh run inspect path/to/server.dll;
#                                      run --help lists its commands, run exports the
#                                      library's exports)
#   tools/quenzel.sh host [ARGUMENTS]  build the reference host and open it on this
#                                      display with the sample's commands on its
#                                      toolbar (ARGUMENTS go to quenzel-host.exe)
#   tools/quenzel.sh test              build everything, run every test
#   tools/quenzel.sh install DIR       build what is installed, and install it into DIR:
#                                      what a host takes, and the macro author's kit
#   tools/quenzel.sh package           build the same, and zip it as
#                                      build/package/quenzel-<version>-win32.zip
#   tools/quenzel.sh bench [ARGUMENTS] build everything, run the benchmark (a table,
#                                      and benchmark.json in the build folder)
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
    echo "usage: $0 run [quenzel-info arguments] | host [arguments] | test | install DIR | package" \
         "| bench [arguments] | test-x64 | package-x64" >&2
    exit 2
}

# A folder configured before keeps its toolchain (QUENZEL_BUILD may name the
# 64-bit or the clang build's).
configure() {
    if [ -f "$build/CMakeCache.txt" ]; then
        cmake -S "$here" -B "$build"
    else
        cmake -S "$here" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/cmake/i686-w64-mingw32.cmake"
    fi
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
    "$here/tools/wine-run.sh" --prefix "$build/wineprefix" "$build/inspector/quenzel-info.exe" "$@"
}

reference_host() {
    "$here/tools/wine-run.sh" --prefix "$build/wineprefix" "$build/host/quenzel-host.exe" "$@"
}

# The reference host with the sample's commands on its toolbar, photographed
# with one button hovered: small monochrome buttons, then large colour ones.
# Its settings file is the job's own; Wine reads Unix paths through drive Z:.
show_host() {
    settings="$build/main-job-host.ini"
    rm -f "$settings" "$build/host.bmp" "$build/host.png" "$build/host-large-colour.bmp" \
        "$build/host-large-colour.png"
    echo
    echo "== quenzel-host.exe --add QuenzelSample.Hatch --add QuenzelSample.Palette --hover 1 --screenshot $build/host.bmp"
    reference_host --settings "Z:$settings" --add QuenzelSample.Hatch --add QuenzelSample.Palette \
        --small --monochrome --hover 1 --screenshot "Z:$build/host.bmp"
    echo "== quenzel-host.exe --large --colour --hover 2 --screenshot $build/host-large-colour.bmp"
    reference_host --settings "Z:$settings" --large --colour --hover 2 \
        --screenshot "Z:$build/host-large-colour.bmp"
    picture=bmp
    if command -v convert >/dev/null 2>&1; then
        convert "$build/host.bmp" "$build/host.png"
        convert "$build/host-large-colour.bmp" "$build/host-large-colour.png"
        picture=png
    fi
    echo "The reference host's window is in $build/host.$picture (small monochrome buttons),"
    echo "and in $build/host-large-colour.$picture (large colour buttons)."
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
    # Which application is named was noted once, by the first call.
    inspector --no-notes inspect "$sample"
    for command in QuenzelSample.Hatch QuenzelSample.Palette; do
        echo
        echo "== quenzel-info info $command --buttons all --save-images $images"
        inspector --no-notes info "$command" --buttons all --save-images "$images"
    done
    if command -v convert >/dev/null 2>&1; then
        for bitmap in "$images"/*.bmp; do
            convert "$bitmap" "${bitmap%.bmp}.png"
        done
    fi
    show_host
    echo
    echo "The sample's button images are in $images/ ($(ls "$images" | wc -l) files)."
    echo "More: $0 run --help lists the inspector's commands, $0 run exports"
    echo "the library's exports; docs/hosts.md and docs/macros.md are the guides."
}

case "$job" in
run)
    # Hints of the inspector name what the user types; only here, so that the
    # inspector's own tests under the test job see its plain name.
    export QUENZEL_INFO_COMMAND="$0 run"
    # Standard output is the inspector's alone (a script may read its JSON):
    # installing, configuring and building report on standard error.
    "$here/tools/setup.sh" >&2
    configure >&2
    # Only what the job runs: the library, the inspector in its folder with
    # the reference host's engine and control library, the sample, the host.
    build_targets quenzel_inspector_folder quenzel_sample quenzel_host >&2
    if [ "$#" -gt 0 ]; then
        exec "$here/tools/wine-run.sh" --prefix "$build/wineprefix" "$build/inspector/quenzel-info.exe" "$@"
    fi
    show_sample
    ;;
host)
    [ -n "${DISPLAY:-}" ] ||
        { echo "$0 host: no display (DISPLAY is not set); $0 run saves pictures of the host" >&2; exit 1; }
    "$here/tools/setup.sh" >&2
    configure >&2
    build_targets quenzel_inspector_folder quenzel_sample quenzel_host >&2
    inspector register "$build/bin/examples/quenzel-sample.dll" >&2
    [ "$#" -gt 0 ] || set -- --add QuenzelSample.Hatch --add QuenzelSample.Palette
    exec "$here/tools/wine-run.sh" --prefix "$build/wineprefix" "$build/host/quenzel-host.exe" "$@"
    ;;
test)
    "$here/tools/setup.sh"
    configure
    build_targets
    cd "$build"
    # The warm Wine session (a display, the prefix's server) is a fixture of
    # the tests themselves.
    exec ctest --output-on-failure
    ;;
install)
    [ "$#" -eq 1 ] || usage
    "$here/tools/setup.sh"
    configure
    build_targets quenzel_install_set
    exec cmake --install "$build" --prefix "$1"
    ;;
package)
    "$here/tools/setup.sh"
    configure
    build_targets quenzel_install_set
    cd "$build"
    exec cpack -G ZIP
    ;;
bench)
    "$here/tools/setup.sh"
    configure
    build_targets
    exec "$here/tools/wine-run.sh" --prefix "$build/wineprefix" "$build/bin/quenzel-benchmark.exe" "$@"
    ;;
test-x64)
    exec "$here/tools/x64-build.sh" test
    ;;
package-x64)
    exec "$here/tools/x64-build.sh" package
    ;;
-h | --help)
    sed -n '2,26s/^# \{0,1\}//p' "$0"
    ;;
*)
    usage
    ;;
esac
