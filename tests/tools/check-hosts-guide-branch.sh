#!/bin/sh
# The application branch of docs/hosts.md as a host installer writes it: its
# .reg text imported as it stands, the inspector with the reference engine
# naming the application (--app) finds the host's own ProgID there.
#   check-hosts-guide-branch.sh WINE-RUN PREFIX INSPECTOR GUIDE
set -eu
wine_run="$1"
prefix="$2"
inspector_program="$3"
guide="$4"
run() { "$wine_run" --prefix "$prefix" "$@"; }
work="$(mktemp -d)"
application='{51A7E0C4-6D2B-4C8E-9F10-3B5A7C9E1D20}'
cleanup() {
    run reg delete "HKCR\\CLSID\\$application" /f >/dev/null 2>&1 || true
    run reg delete 'HKCR\QuenzelHost.Application' /f >/dev/null 2>&1 || true
    run reg delete 'HKLM\Software\Veldastrom\Applications\QuenzelHost.Application' /f >/dev/null 2>&1 || true
    run reg delete 'HKCU\SOFTWARE\Veldastrom\Applications\QuenzelHost.Application' /f >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

# The guide's one REGEDIT4 block, from its first line to the closing fence.
awk '/^REGEDIT4$/ { on = 1 } on && /^```$/ { exit } on { print }' "$guide" >"$work/branch.reg"
grep -q 'QuenzelHost.Hatch' "$work/branch.reg" || { echo "FAIL: no .reg text in $guide"; exit 1; }
run regedit /S "Z:$(echo "$work/branch.reg" | tr / '\\')"

failed=0
output="$(run "$inspector_program" --app "$application" resolve QuenzelHost.Hatch 2>&1 | tr -d '\r')"
printf '%s\n' "$output"
for pattern in \
    "application: +QuenzelHost.Application \\{51A7E0C4-6D2B-4C8E-9F10-3B5A7C9E1D20\\} \\(named by --app\\)" \
    "from ProgID: +\\{8C3F2A10-51D4-4E0B-9A77-2D6E30000001\\} \\(application branch\\)"; do
    printf '%s\n' "$output" | grep -Eq -- "$pattern" || { echo "FAIL: no line matches: $pattern"; failed=1; }
done
# The application's ProgID names its class both ways, so the user's macro
# folder is found by the ProgID too.
output="$(run "$inspector_program" dir QuenzelHost.Application 2>&1 | tr -d '\r')"
printf '%s\n' "$output"
printf '%s\n' "$output" | grep -Fq 'C:\Program Files\Quenzel Host\Macros' ||
    { echo "FAIL: dir QuenzelHost.Application does not find the guide's macro folder"; failed=1; }
exit $failed
