#!/usr/bin/env bash
# Fails when a C++ file of the project is not formatted by the committed .clang-format.
# With --fix, formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -co --exclude-standard -- '*.cpp' '*.h' | sort -u)
for f in "${files[@]}"; do [ -f "$f" ] || continue; echo "$f"; done > /tmp/brisklet-format-files.$$
mapfile -t files < /tmp/brisklet-format-files.$$
rm -f /tmp/brisklet-format-files.$$
if ((${#files[@]} == 0)); then
    exit 0
fi
if [ "${1:-}" = "--fix" ]; then
    clang-format -i "${files[@]}"
else
    clang-format --dry-run --Werror "${files[@]}"
    echo "format check: ${#files[@]} files clean"
fi
