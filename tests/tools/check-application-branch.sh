#!/bin/sh
# --app names a host application through the reference engine: a ProgID known
# only in that application's registry branch then resolves, and the
# inspector names the branch as its source; without --app it does not. The
# engine's own settings (QUENZEL_HOST_SETTINGS) name it too, and the settings
# file the inspector writes for --app is gone after the run.
#   check-application-branch.sh WINE-RUN PREFIX INSPECTOR
set -eu
wine_run="$1"
prefix="$2"
inspector_program="$3"
run() { "$wine_run" --prefix "$prefix" "$@"; }
inspector() { run "$inspector_program" "$@" 2>&1 | tr -d '\r'; }
branch='HKLM\Software\Veldastrom\Applications\QuenzelSample.Setup'
palette='{8C3F2A10-51D4-4E0B-9A77-2D6E30000002}'
failed=0
expect() {  # expect OUTPUT REGEX
    printf '%s\n' "$1" | grep -Eq -- "$2" || { echo "FAIL: no line matches: $2"; failed=1; }
}

run reg add "$branch\\PROGID\\QuenzelTest.BranchOnly\\CLSID" /ve /d "$palette" /f >/dev/null
trap 'run reg delete "$branch" /f >/dev/null 2>&1 || true' EXIT

named="$(inspector --app QuenzelSample.Setup resolve QuenzelTest.BranchOnly)"
printf "%s\n" "$named"
expect "$named" "application: +QuenzelSample.Setup .*\\(named by --app\\)"
expect "$named" "from ProgID: +\\{8C3F2A10-51D4-4E0B-9A77-2D6E30000002\\} \\(application branch\\)"
expect "$named" "server file: +.*quenzel-sample.dll \\(standard registration\\)"

left="$(find "$prefix/drive_c/users" -iname 'qzi*.tmp' 2>/dev/null)"
[ -z "$left" ] || { echo "FAIL: the inspector left its settings file: $left"; failed=1; }

settings="$(mktemp -d)/host.ini"
trap 'run reg delete "$branch" /f >/dev/null 2>&1 || true; rm -rf "$(dirname "$settings")"' EXIT
printf '[Host]\r\nApplication=QuenzelSample.Setup\r\n' >"$settings"
engine="$(QUENZEL_HOST_SETTINGS="Z:$(echo "$settings" | tr / '\\')" \
    inspector resolve QuenzelTest.BranchOnly)"
printf "%s\n" "$engine"
expect "$engine" "application: +QuenzelSample.Setup .*\\(named by tarnhold.dll\\)"
expect "$engine" "from ProgID: +\\{8C3F2A10-51D4-4E0B-9A77-2D6E30000002\\} \\(application branch\\)"

plain="$(inspector resolve QuenzelTest.BranchOnly || true)"
printf "%s\n" "$plain"
expect "$plain" "no host application is named"
expect "$plain" "from ProgID: +- 0x800401F3 CO_E_CLASSSTRING"
exit $failed
