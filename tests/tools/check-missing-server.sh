#!/bin/sh
# A ProgID whose registered server file is gone: inspect and check both name
# the file and the class it serves, and neither calls the ProgID unregistered.
#   check-missing-server.sh WINE-RUN PREFIX INSPECTOR
set -eu
wine_run="$1"
prefix="$2"
inspector_program="$3"
run() { "$wine_run" --prefix "$prefix" "$@"; }
class='{5A17C0DE-3000-4000-8000-0000000000E2}'
cleanup() {
    run reg delete 'HKCR\QuenzelTest.Gone' /f >/dev/null 2>&1 || true
    run reg delete "HKCR\\CLSID\\$class" /f >/dev/null 2>&1 || true
}
trap cleanup EXIT
run reg add 'HKCR\QuenzelTest.Gone\CLSID' /ve /d "$class" /f >/dev/null
run reg add "HKCR\\CLSID\\$class\\ProgID" /ve /d QuenzelTest.Gone /f >/dev/null
run reg add "HKCR\\CLSID\\$class\\InprocServer32" /ve /d 'C:\quenzel-gone\gone.dll' /f >/dev/null

failed=0
for command in inspect check; do
    status=0
    output="$(run "$inspector_program" --no-notes "$command" QuenzelTest.Gone 2>&1 | tr -d '\r')" || status=$?
    printf '%s\n' "$output"
    printf '%s\n' "$output" |
        grep -Eq -- "$command: no such file C:.quenzel-gone.gone.dll \\(the server of QuenzelTest.Gone\\)" ||
        { echo "FAIL: $command does not name the missing server of QuenzelTest.Gone"; failed=1; }
    printf '%s\n' "$output" | grep -q "no registered ProgID" &&
        { echo "FAIL: $command calls a registered ProgID unregistered"; failed=1; }
done
exit $failed
