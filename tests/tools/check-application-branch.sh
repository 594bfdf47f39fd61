#!/bin/sh
# --app names a host application through the engine stand-in: a ProgID known
# only in that application's registry branch then resolves, and the
# inspector names the branch as its source; without --app it does not.
#   check-application-branch.sh WINE-RUN PREFIX BIN-FOLDER
set -eu
wine_run="$1"
prefix="$2"
bin="$3"
run() { "$wine_run" --prefix "$prefix" "$@"; }
inspector() { run "$bin/quenzel-info.exe" "$@" 2>&1 | tr -d '\r'; }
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

plain="$(inspector resolve QuenzelTest.BranchOnly || true)"
printf "%s\n" "$plain"
expect "$plain" "no host application is named"
expect "$plain" "from ProgID: +- 0x800401F3 CO_E_CLASSSTRING"
exit $failed
