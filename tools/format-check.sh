#!/bin/sh
# Fails when a C or C++ file of the tree is not as .clang-format lays it out
# (Debian's clang-format 14); names the files and shows what would change.
#   tools/format-check.sh          check
#   tools/format-check.sh --fix    lay the files out
set -eu
cd "$(dirname "$0")/.."
files=$(git ls-files '*.c' '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
    exec clang-format -i $files
fi
clang-format --dry-run --Werror $files
