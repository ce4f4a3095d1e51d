#!/usr/bin/env bash
# Installs what is missing, builds Orvanta and runs every test.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$root/build"

"$root/tools/install-deps.sh"
"$root/tools/build.sh" "$build_dir"

ctest --test-dir "$build_dir" --output-on-failure --timeout 600

# The Windows x64 build, its PE resources and a smoke test under Wine.
"$root/tools/build-windows.sh" "$root/build-windows"
ctest --test-dir "$root/build-windows" --output-on-failure --timeout 600
