#!/usr/bin/env bash
# Prints the C and C++ files of the tree that .clang-format covers, NUL-separated:
# the tracked ones in a git checkout, otherwise every one outside build folders.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    git ls-files -z -- '*.c' '*.cpp' '*.h'
else
    find . -path './build*' -prune -o -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -printf '%P\0'
fi
