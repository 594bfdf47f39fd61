#!/bin/sh
# check on servers nothing registered: the real registry is the same before
# and after, byte for byte (exports of HKCR, HKLM\Software and HKCU\Software),
# whatever the server's registration did: wrote its classes, faulted, hung,
# failed, left a class out, or could not be loaded.
#   check-gate-registry.sh WINE-RUN PREFIX INSPECTOR GATE-FOLDER
set -eu
wine_run="$1"
prefix="$2"
inspector="$3"
gate="$4"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
run() { "$wine_run" --prefix "$prefix" "$@"; }
# dash's echo reads backslashes: printf writes them as they are.
windows() { printf 'Z:%s\n' "$(printf '%s' "$1" | tr / '\\')"; }
export_all() {  # export_all NAME: the three exports into $work/NAME-*.reg
    for root in HKCR 'HKLM\Software' 'HKCU\Software'; do
        file="$work/$1-$(printf '%s' "$root" | tr '\\' '-').reg"
        run reg export "$root" "$(windows "$file")" /y >/dev/null
        [ -s "$file" ] || { echo "FAIL: reg export $root wrote nothing"; exit 1; }
    done
}
failed=0
absent() {  # absent KEY: the gate's classes are nowhere in the registry
    if run reg query "$1" >/dev/null 2>&1; then echo "FAIL: $1 is registered"; failed=1; fi
}
toolbox='HKCR\CLSID\{8C3F2A10-51D4-4E0B-9A77-2D6E3000C103}'
absent "$toolbox"
absent 'HKCR\QuenzelGate.ToolboxOfEveryLongNamedThing'

export_all before
for server in quenzel-gate quenzel-gate-faults quenzel-gate-hangs quenzel-gate-fails \
    quenzel-gate-skips quenzel-gate-needs quenzel-gate-other-size; do
    status=0
    run "$inspector" --no-notes check "$gate/$server.dll" >"$work/out" 2>&1 || status=$?
    echo "check $server.dll -> exit $status"
    [ "$status" = 1 ] || { echo "FAIL: exit status $status, wanted 1"; cat "$work/out"; failed=1; }
done
export_all after

for before in "$work"/before-*.reg; do
    after="$work/after-${before##*/before-}"
    if ! cmp -s "$before" "$after"; then
        echo "FAIL: ${before##*/before-} changed:"
        diff "$before" "$after" | iconv -f UTF-16LE -t UTF-8 2>/dev/null | head -40 || true
        failed=1
    fi
done
absent "$toolbox"
absent 'HKCR\QuenzelGate.ToolboxOfEveryLongNamedThing'
[ "$failed" = 0 ] && echo "the registry is the same before and after"
exit $failed
