#!/usr/bin/env bash
# Cross-builds Orvanta for 64-bit ARM Linux (Debian's arm64: Raspberry Pi OS
# 64-bit, ARM boards and laptops) with Debian's cross toolchain.
#   tools/build-arm64.sh [BUILD_DIR] [extra cmake -D options...]
# BUILD_DIR defaults to build-arm64/. Debian's arm64 libraries are unpacked
# into BUILD_DIR/sysroot (tools/arm64-sysroot.sh); the programs, the plugin
# bundles, the tests and the benchmarks run under qemu-aarch64 with it as
# their root. The compilers run at a lower priority, one a core unless
# ORVANTA_ARM64_JOBS says how many (on a machine shared with other builds).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${1:-$root/build-arm64}"
shift || true

"$root/tools/install-deps.sh" --arm64
mkdir -p "$build_dir"
build_dir="$(cd "$build_dir" && pwd)"
sysroot="$build_dir/sysroot"
"$root/tools/arm64-sysroot.sh" "$sysroot"

# The checks hold this build's orvanta-analyze and package against the
# native build's (tools/package.sh deb makes its package); a native build
# is made first if its orvanta-analyze is not there yet.
native_build="${ORVANTA_NATIVE_BUILD:-$root/build}"
native_analyze="$native_build/tools/orvanta-analyze"
if [ ! -x "$native_analyze" ]; then
    "$root/tools/build.sh" "$native_build"
fi

# Debian's amd64 JUCE config is found through JUCE_DIR (the toolchain
# searches the sysroot only); its juceaide is a program of this machine.
jobs="${ORVANTA_ARM64_JOBS:-$(nproc)}"
export ORVANTA_ARM64_SYSROOT="$sysroot"
ORVANTA_BUILD_JOBS="$jobs" nice "$root/tools/build.sh" "$build_dir" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" \
    -DORVANTA_ARM64_SYSROOT="$sysroot" \
    -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 \
    -DORVANTA_NATIVE_BUILD="$native_build" \
    "$@"

echo "$build_dir/Orvanta_artefacts/Release/Standalone/Orvanta"
