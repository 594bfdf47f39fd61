#!/bin/sh
# Photographs dialog 101 and the open-file dialog (with its file types shown)
# under Xvfb, for a reviewer: <build>/screenshots/dialog-101.png and
# open-file.png. Nothing of it is committed.
#   tools/screenshots.sh [build folder]      (default: build/)
set -eu
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-${QUENZEL_BUILD:-$here/build}}" && pwd)"
out="$build/screenshots"
helper="$build/bin/quenzel_screenshot_helper.exe"
[ -f "$helper" ] || { echo "screenshots: build $helper first" >&2; exit 1; }
command -v import >/dev/null 2>&1 || { echo "screenshots: needs import (imagemagick; tools/setup.sh installs it)" >&2; exit 1; }

rm -rf "$out"
mkdir -p "$out"

# One display for the helper and the camera.
display_file="$(mktemp)"
Xvfb -displayfd 8 -nolisten tcp -screen 0 1280x1024x24 8>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
helper_pid=""
stop() {
    [ -z "$helper_pid" ] || kill "$helper_pid" 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -f "$display_file"
}
trap stop EXIT
i=0
while [ ! -s "$display_file" ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done
[ -s "$display_file" ] || { echo "screenshots: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$display_file")"

"$here/tools/wine-run.sh" --prefix "$build/wineprefix" "$helper" "Z:$(echo "$out" | tr / '\\')" &
helper_pid=$!

for name in dialog-101 open-file; do
    i=0
    while [ ! -s "$out/$name.rect" ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i + 1)); done
    [ -s "$out/$name.rect" ] || { echo "screenshots: $name did not open" >&2; exit 1; }
    read -r left top width height <"$out/$name.rect"
    # A small margin, so the frame shows whole.
    import -window root -crop "$((width + 16))x$((height + 16))+$((left - 8))+$((top - 8))" \
        +repage "$out/$name.png"
    touch "$out/$name.done"
    echo "screenshots: $out/$name.png"
done
wait "$helper_pid"
helper_pid=""
rm -f "$out"/*.rect "$out"/*.done
