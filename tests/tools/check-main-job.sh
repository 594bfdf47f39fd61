#!/bin/sh
# Runs the main job (tools/quenzel.sh run) on a build folder and checks that it
# ends with status 0, shows the sample's commands with their flags and texts,
# and leaves the button images and the reference host's pictures where it
# says; then that a run of the inspector
# through the wrapper, with nothing changed, builds nothing and writes only the
# inspector's JSON to standard output.
#   check-main-job.sh SOURCE-FOLDER BUILD-FOLDER
set -eu
source="$1"
build="$2"
log="$build/main-job.log"
status=0
QUENZEL_BUILD="$build" QUENZEL_JOBS="${QUENZEL_JOBS:-2}" "$source/tools/quenzel.sh" run >"$log" 2>&1 || status=$?
cat "$log"
failed=0
[ "$status" -eq 0 ] || { echo "FAIL: the main job ended with status $status"; failed=1; }
for pattern in \
    "registered: +yes" \
    "QuenzelSample.Hatch .* command +0x002 Dialog" \
    "QuenzelSample.Palette .* command +0x7B8 PreferredHeight" \
    "status text: +\"Hatches the area you pick with a pattern\"" \
    "colour: +rgb\\(255,128,0\\)" \
    "The sample's button images are in $build/sample-images/" \
    "The reference host's window is in $build/host.png \\(small monochrome buttons\\),\$" \
    "and in $build/host-large-colour.png \\(large colour buttons\\)\\.\$" \
    "More: .*tools/quenzel.sh run --help lists the inspector's commands"; do
    grep -Eq -- "$pattern" "$log" || { echo "FAIL: no line matches: $pattern"; failed=1; }
done
for style in SM SC LM LC; do
    for command in Hatch Palette; do
        [ -s "$build/sample-images/QuenzelSample.$command-$style.bmp" ] ||
            { echo "FAIL: no image QuenzelSample.$command-$style.bmp"; failed=1; }
    done
done
for picture in host host-large-colour; do
    # A PNG, and not the same picture twice.
    head -c 8 "$build/$picture.png" 2>/dev/null | grep -q PNG ||
        { echo "FAIL: $build/$picture.png is no PNG picture"; failed=1; }
done
cmp -s "$build/host.png" "$build/host-large-colour.png" &&
    { echo "FAIL: the host's two pictures are the same"; failed=1; }
# Run on a folder configured before (the 64-bit and clang builds' too), the
# job keeps its toolchain and CMake has nothing to warn of.
grep -q "CMake Warning" "$log" && { echo "FAIL: the main job's configure warned"; failed=1; }
notes=$(grep -c "no host application is named" "$log" || true)
[ "$notes" -eq 1 ] || { echo "FAIL: the note on the host application came $notes times, not once"; failed=1; }
json="$build/main-job.json"
errors="$build/main-job.stderr"
QUENZEL_BUILD="$build" "$source/tools/quenzel.sh" run --json inspect \
    "$build/bin/examples/quenzel-sample.dll" >"$json" 2>"$errors" ||
    { echo "FAIL: tools/quenzel.sh run --json inspect ended with status $?"; failed=1; }
python3 -m json.tool "$json" >/dev/null ||
    { echo "FAIL: standard output is not the inspector's JSON alone:"; cat "$json"; failed=1; }
grep -q "ninja: no work to do" "$errors" ||
    { echo "FAIL: a second run built something:"; cat "$errors"; failed=1; }
exit $failed
