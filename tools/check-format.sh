#!/usr/bin/env bash
# Fails, showing the diff, when a C or C++ file of the tree is not formatted
# as .clang-format says (clang-format 14). tools/format.sh formats them.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

format="${CLANG_FORMAT:-clang-format-14}"
if ! command -v "$format" > /dev/null; then
    echo "$format is missing: tools/install-deps.sh installs clang-format-14" >&2
    exit 1
fi

unformatted=0
while IFS= read -r -d '' file; do
    if ! "$format" --style=file "$file" | diff -u --label "$file" --label "$file (formatted)" "$file" -; then
        unformatted=$((unformatted + 1))
    fi
done < <("$root/tools/source-files.sh")

if [ "$unformatted" -ne 0 ]; then
    echo "$unformatted file(s) are not formatted; tools/format.sh formats them." >&2
    exit 1
fi
