#!/bin/sh
# Runs the main job (tools/quenzel.sh run) on a build folder and checks that it
# ends with status 0, shows the sample's commands with their flags and texts,
# and leaves the button images where it says.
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
    "The sample's button images are in $build/sample-images/"; do
    grep -Eq -- "$pattern" "$log" || { echo "FAIL: no line matches: $pattern"; failed=1; }
done
for style in SM SC LM LC; do
    for command in Hatch Palette; do
        [ -s "$build/sample-images/QuenzelSample.$command-$style.bmp" ] ||
            { echo "FAIL: no image QuenzelSample.$command-$style.bmp"; failed=1; }
    done
done
exit $failed
