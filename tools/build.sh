#!/usr/bin/env bash
# Configures and builds Orvanta into a build folder (default: build/).
#   tools/build.sh [BUILD_DIR] [extra cmake -D options...]
# ORVANTA_BUILD_JOBS sets how many compilers run at once (default: one a core).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${1:-$root/build}"
shift || true

launcher=()
if command -v ccache > /dev/null; then
    # Lets separate build folders of the same tree share compiled JUCE modules.
    export CCACHE_BASEDIR="$root"
    # juce_core reads __DATE__ and __TIME__ (for Time::getCompilationDate,
    # which nothing here calls), and ccache would compile it again in every
    # build: for the shared code and for the plugin host test program, in
    # every build folder.
    export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}time_macros"
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

generator=()
if command -v ninja > /dev/null && [ ! -f "$build_dir/Makefile" ]; then
    generator=(-G Ninja)
fi

cmake -S "$root" -B "$build_dir" "${generator[@]}" "${launcher[@]}" -DCMAKE_BUILD_TYPE=Release "$@" > /dev/null
cmake --build "$build_dir" --parallel "${ORVANTA_BUILD_JOBS:-$(nproc)}"
