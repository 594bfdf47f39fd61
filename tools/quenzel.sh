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
#   tools/quenzel.sh windows-tests     build everything, and zip the test programs with
#                                      their fixtures and run-tests.cmd for a run on
#                                      Windows as build/package/quenzel-tests-<version>-win32.zip
# Each job takes a build preset of CMakePresets.json as its first word, where
# another build than gcc-32 (the 32-bit library with gcc, in build/) is meant:
#   tools/quenzel.sh test clang-64     the 64-bit twin built with clang, every test
#   tools/quenzel.sh package gcc-64    build-x64/package/quenzel-<version>-win64.zip
#   tools/quenzel.sh install gcc-64 DIR
#   tools/quenzel.sh windows-tests gcc-64   build-x64/package/quenzel-tests-<version>-win64.zip
# (gcc-32 build/, gcc-64 build-x64/, clang-32 build-clang/, clang-64
# build-x64-clang/; test-x64 and package-x64 are test gcc-64 and package gcc-64.)
# Each job first installs what is missing (tools/setup.sh). QUENZEL_BUILD names
# another build folder (one configured before keeps its toolchain), QUENZEL_JOBS
# limits the build's parallel jobs. Exit status: the job's; 2 on a usage error.
set -eu
here="$(cd "$(dirname "$0")/.." && pwd)"
job="${1:-}"
[ "$#" -eq 0 ] || shift

usage() {
    [ "$#" -eq 0 ] || echo "$0: $*" >&2
    echo "usage: $0 run [PRESET] [quenzel-info arguments] | host [PRESET] [arguments] | test [PRESET]" \
         "| install [PRESET] DIR | package [PRESET] | bench [PRESET] [arguments] | windows-tests [PRESET]" >&2
    echo "PRESET: gcc-32 (the default), gcc-64, clang-32 or clang-64; $0 --help says more" >&2
    exit 2
}

case "$job" in
test-x64) job=test; set -- gcc-64 "$@" ;;
package-x64) job=package; set -- gcc-64 "$@" ;;
esac
# The build preset, when the job's first word names one.
preset=gcc-32
if [ "$#" -gt 0 ] && [ "$1" != common ] && grep -q "\"name\": *\"$1\"" "$here/CMakePresets.json"; then
    preset="$1"
    shift
fi

# The folder of a configure preset, as CMakePresets.json gives it.
preset_folder() {
    python3 - "$here" "$1" <<'PYTHON'
import json, sys
source, name = sys.argv[1], sys.argv[2]
with open(source + "/CMakePresets.json") as file:
    presets = {p["name"]: p for p in json.load(file)["configurePresets"]}
preset = presets[name]
while "binaryDir" not in preset:
    parents = preset["inherits"]
    preset = presets[parents if isinstance(parents, str) else parents[0]]
print(preset["binaryDir"].replace("${sourceDir}", source))
PYTHON
}

# What is missing installed, then the build folder configured: the preset
# configures its own; a folder named by QUENZEL_BUILD is configured by it the
# first time, and keeps its toolchain afterwards (it may be another preset's).
configure() {
    "$here/tools/setup.sh"
    build="${QUENZEL_BUILD:-$(preset_folder "$preset")}"
    case "$build" in /*) ;; *) build="$PWD/$build" ;; esac
    if [ -z "${QUENZEL_BUILD:-}" ]; then
        cmake --preset "$preset" -S "$here"
    elif [ -f "$build/CMakeCache.txt" ]; then
        cmake -S "$here" -B "$build"
    else
        cmake --preset "$preset" -S "$here" -B "$build"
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

# Every test, with the preset's options; a folder of QUENZEL_BUILD is no
# preset's own, so ctest gets the same options there by hand.
run_tests() {
    cd "$here"
    if [ -z "${QUENZEL_BUILD:-}" ]; then
        exec ctest --preset "$preset"
    fi
    exec ctest --test-dir "$build" --output-on-failure -j 32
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
    configure >&2
    build_targets quenzel_inspector_folder quenzel_sample quenzel_host >&2
    inspector register "$build/bin/examples/quenzel-sample.dll" >&2
    [ "$#" -gt 0 ] || set -- --add QuenzelSample.Hatch --add QuenzelSample.Palette
    exec "$here/tools/wine-run.sh" --prefix "$build/wineprefix" "$build/host/quenzel-host.exe" "$@"
    ;;
test)
    [ "$#" -eq 0 ] || usage "$1 is no build preset"
    configure
    build_targets
    # The Wine session (a display and warm servers for a pool of prefixes)
    # is the tests' own fixture.
    run_tests
    ;;
install)
    [ "$#" -eq 1 ] || usage "install takes a folder, after a build preset if another than gcc-32"
    configure
    build_targets quenzel_install_set
    exec cmake --install "$build" --prefix "$1"
    ;;
package)
    [ "$#" -eq 0 ] || usage "$1 is no build preset"
    configure
    build_targets quenzel_install_set
    cd "$build"
    exec cpack -G ZIP
    ;;
windows-tests)
    [ "$#" -eq 0 ] || usage "$1 is no build preset"
    configure
    build_targets
    build_targets quenzel_windows_tests
    ;;
bench)
    configure
    build_targets
    exec "$here/tools/wine-run.sh" --prefix "$build/wineprefix" "$build/bin/quenzel-benchmark.exe" "$@"
    ;;
-h | --help)
    sed -n '2,35s/^# \{0,1\}//p' "$0"
    ;;
*)
    usage
    ;;
esac
