#!/usr/bin/env bash
# Fails, showing the diff, when a C or C++ file of the tree is not formatted
# as .clang-format says (clang-format 14), and, showing each finding, when
# flake8 finds anything in a Python script (.flake8 says how it looks).
# tools/format.sh formats the C and C++ files; the Python findings are fixed
# by hand.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

format="${CLANG_FORMAT:-clang-format-14}"
for tool in "$format" flake8; do
    if ! command -v "$tool" > /dev/null; then
        echo "$tool is missing: tools/install-deps.sh installs it" >&2
        exit 1
    fi
done

unformatted=0
while IFS= read -r -d '' file; do
    if ! "$format" --style=file "$file" | diff -u --label "$file" --label "$file (formatted)" "$file" -; then
        unformatted=$((unformatted + 1))
    fi
done < <("$root/tools/source-files.sh")

python_findings=0
if ! flake8 tests tools; then
    python_findings=1
fi

if [ "$unformatted" -ne 0 ]; then
    echo "$unformatted file(s) are not formatted; tools/format.sh formats them." >&2
fi
if [ "$python_findings" -ne 0 ]; then
    echo "flake8 finds the above in the Python scripts." >&2
fi
if [ "$unformatted" -ne 0 ] || [ "$python_findings" -ne 0 ]; then
    exit 1
fi
