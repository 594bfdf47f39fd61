#!/bin/sh
# Runs quenzel-info once under Wine and checks what it did:
#   check-inspector.sh WINE-RUN PREFIX INSPECTOR [--status N] [--expect REGEX]...
#                      [--reject REGEX]... [--json] [--exists FILE]... -- ARGUMENTS...
# --status   the exit status wanted (default 0)
# --expect   an extended regular expression that standard output or standard
#            error must match; --reject one that neither may match
# --json     standard output must be exactly one JSON object, valid against
#            docs/quenzel-info.schema.json
# --exists   a file the run must have written
set -eu
schema="$(cd "$(dirname "$0")/../../docs" && pwd)/quenzel-info.schema.json"
wine_run="$1"
prefix="$2"
inspector="$3"
shift 3
status_wanted=0
expects=""
rejects=""
exists=""
json=no
nl='
'
while [ "$#" -gt 0 ]; do
    case "$1" in
    --status) status_wanted="$2"; shift 2 ;;
    --expect) expects="$expects$2$nl"; shift 2 ;;
    --reject) rejects="$rejects$2$nl"; shift 2 ;;
    --exists) exists="$exists$2$nl"; shift 2 ;;
    --json) json=yes; shift ;;
    --) shift; break ;;
    *) echo "check-inspector: unknown option $1" >&2; exit 2 ;;
    esac
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0
"$wine_run" --prefix "$prefix" "$inspector" "$@" >"$work/raw-out" 2>"$work/raw-err" || status=$?
# The Windows console ends its lines with CR LF.
tr -d '\r' <"$work/raw-out" >"$work/out"
tr -d '\r' <"$work/raw-err" >"$work/err"
cat "$work/out" "$work/err" >"$work/all"
echo "quenzel-info $* -> exit $status"
cat "$work/all"

failed=0
if [ "$status" != "$status_wanted" ]; then
    echo "FAIL: exit status $status, wanted $status_wanted"
    failed=1
fi
printf '%s' "$expects" | while IFS= read -r pattern; do
    grep -Eq -- "$pattern" "$work/all" || { echo "FAIL: no line matches: $pattern"; echo x >>"$work/failed"; }
done
printf '%s' "$rejects" | while IFS= read -r pattern; do
    ! grep -Eq -- "$pattern" "$work/all" || { echo "FAIL: a line matches: $pattern"; echo x >>"$work/failed"; }
done
printf '%s' "$exists" | while IFS= read -r file; do
    [ -s "$file" ] || { echo "FAIL: not written: $file"; echo x >>"$work/failed"; }
done
if [ "$json" = yes ]; then
    python3 -c 'import json, sys
text = sys.stdin.read()
value = json.loads(text)
assert isinstance(value, dict), "not an object"
assert text.count("\n") == 1, "not one line"' <"$work/out" || { echo "FAIL: standard output is not one JSON object"; failed=1; }
    python3 -c 'import json, sys, jsonschema
with open(sys.argv[1]) as file:
    schema = json.load(file)
errors = list(jsonschema.Draft202012Validator(schema).iter_errors(json.load(sys.stdin)))
for error in errors:
    print("schema:", "/".join(str(part) for part in error.absolute_path) or "(the object)", error.message)
sys.exit(1 if errors else 0)' "$schema" <"$work/out" || { echo "FAIL: standard output does not match $schema"; failed=1; }
fi
[ ! -f "$work/failed" ] || failed=1
exit $failed
