#!/bin/sh
# Registers quenzel-check.dll, the broken copy of the sample, through its own
# DllRegisterServer (the file announces no self-registration, so the library
# would not), then takes one class out again: QuenzelCheck.Unregistered is
# the class the check finds unregistered.
#   register-check-fixture.sh WINE-RUN PREFIX BIN-FOLDER
set -eu
wine_run="$1"
prefix="$2"
bin="$3"
fixture="Z:$(echo "$bin/fixtures/check/quenzel-check.dll" | tr / '\\')"
run() { "$wine_run" --prefix "$prefix" "$@"; }
run regsvr32 /s "$fixture"
run reg delete 'HKCR\CLSID\{8C3F2A10-51D4-4E0B-9A77-2D6E3000C006}' /f >/dev/null
run reg delete 'HKCR\QuenzelCheck.Unregistered' /f >/dev/null
run reg query 'HKCR\QuenzelCheck.Hatch\CLSID' >/dev/null
