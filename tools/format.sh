#!/usr/bin/env bash
# Formats C and C++ files in place as .clang-format says (clang-format 14):
# the files given, or every one of the tree.
#   tools/format.sh [FILE...]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
format="${CLANG_FORMAT:-clang-format-14}"
if ! command -v "$format" > /dev/null; then
    echo "$format is missing: tools/install-deps.sh installs clang-format-14" >&2
    exit 1
fi

if [ "$#" -gt 0 ]; then
    "$format" --style=file -i "$@"
else
    cd "$root"
    "$root/tools/source-files.sh" | xargs -0 -r "$format" --style=file -i
fi
