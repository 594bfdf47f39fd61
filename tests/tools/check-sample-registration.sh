#!/bin/sh
# The sample's own registration: DllUnregisterServer removes exactly the keys
# DllRegisterServer wrote and leaves a key someone else put below them; the
# inspector's register (the library's RegisteredExecutable) writes them again.
#   check-sample-registration.sh WINE-RUN PREFIX BIN-FOLDER INSPECTOR
set -eu
wine_run="$1"
prefix="$2"
bin="$3"
inspector="$4"
sample="Z:$(echo "$bin/examples/quenzel-sample.dll" | tr / '\\')"
run() { "$wine_run" --prefix "$prefix" "$@"; }
# Under load Wine now and then fails to start a program at all (its loader falls
# back to start.exe, which fails too), and that failed reg reads as an absent
# key: a key is absent only when two queries find it so.
exists() { run reg query "$1" >/dev/null 2>&1 || run reg query "$1" >/dev/null 2>&1; }
failed=0
check() {  # check WANT KEY: WANT is present or absent
    if exists "$2"; then have=present; else have=absent; fi
    [ "$have" = "$1" ] || { echo "FAIL: $2 is $have, wanted $1"; failed=1; }
    echo "$2: $have"
}
hatch='HKCR\QuenzelSample.Hatch'
palette='HKCR\QuenzelSample.Palette'
hatch_class='HKCR\CLSID\{8C3F2A10-51D4-4E0B-9A77-2D6E30000001}'

run "$inspector" register "$bin/examples/quenzel-sample.dll" >/dev/null
run reg add "$hatch\\Foreign" /f >/dev/null
run regsvr32 /u /s "$sample"
check absent "$palette"
check absent "$hatch\\CLSID"
check absent "$hatch_class"
check present "$hatch\\Foreign"
run reg delete "$hatch" /f >/dev/null

run "$inspector" register "$bin/examples/quenzel-sample.dll" | tr -d '\r' | grep -E "registered: +yes" ||
    { echo "FAIL: register did not register the sample"; failed=1; }
check present "$hatch\\CLSID"
check present "$hatch_class\\InprocServer32"
check present "$palette"
exit $failed
