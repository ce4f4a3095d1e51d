#!/usr/bin/env bash
# Installs what is missing, builds Orvanta and runs every test.
#   tools/test.sh [--strict]
# --strict (implied when CI is set, as .ci/run has it) stops every configure
# where a check would be left out, instead of naming it and going on.
set -euo pipefail

for argument in "$@"; do
    case "$argument" in
        --strict) export ORVANTA_STRICT=1 ;;
        *) echo "usage: tools/test.sh [--strict]" >&2; exit 2 ;;
    esac
done

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$root/build"

# --package: the validators and lintian that the package checks use;
# --pipewire: the PipeWire that the application's desktop cases run on;
# --web: emscripten, Chromium and npm for the web tuner and its cases.
"$root/tools/install-deps.sh" --package --pipewire --web

# The C and C++ sources are formatted as .clang-format says, and flake8 finds
# nothing in the Python scripts.
"$root/tools/check-format.sh"

"$root/tools/build.sh" "$build_dir"

# The Debian package made from this build, which package.deb (ctest -L
# package) checks and installs in a throw-away root, and the web tuner's zip,
# which package.web unpacks, serves and tunes with.
"$root/tools/package.sh" deb web

ctest --test-dir "$build_dir" --output-on-failure --timeout 600

# The unit, component and validation tests again under AddressSanitizer with
# UndefinedBehaviorSanitizer and under ThreadSanitizer, each built in its own
# folder. ORVANTA_SKIP_SANITIZERS=1 leaves them out of a quick local run.
if [ "${ORVANTA_SKIP_SANITIZERS:-0}" != "1" ]; then
    "$root/tools/sanitize.sh"
fi

# The Windows x64 build, its PE resources, a smoke test under Wine, and the
# zip and the installer made from it, which package.zip and
# package.installer* check.
"$root/tools/build-windows.sh" "$root/build-windows"
"$root/tools/package.sh" zip installer
ctest --test-dir "$root/build-windows" --output-on-failure --timeout 600

# The arm64 build, cross-compiled against Debian's arm64 libraries unpacked
# into a sysroot; its programs and plugins under qemu-aarch64, the arm64
# package made from it, and its readings against this machine's.
"$root/tools/build-arm64.sh" "$root/build-arm64"
"$root/tools/package.sh" deb-arm64
# Under qemu each test is bound by one emulated core, so they run side by
# side; those that need a display or a JACK server still take turns (their
# CTest resource locks).
ctest --test-dir "$root/build-arm64" --output-on-failure --timeout 600 --parallel "$(nproc)"
