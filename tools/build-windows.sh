#!/usr/bin/env bash
# Cross-builds the Windows x64 Orvanta.exe on Debian with mingw-w64.
#   tools/build-windows.sh [BUILD_DIR] [extra cmake -D options...]
# BUILD_DIR defaults to build-windows/. The executable lands in
# BUILD_DIR/Orvanta_artefacts/Release/Standalone/Orvanta.exe; it needs no
# DLLs beside Windows' own. The static libpng and libjpeg it links are built
# once from Debian's sources and cached (see build-mingw-image-libs.sh).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${1:-$root/build-windows}"
shift || true

export ORVANTA_MINGW_PREFIX="${ORVANTA_MINGW_PREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/orvanta/mingw-w64}"

"$root/tools/install-deps.sh" --windows
"$root/tools/build-mingw-image-libs.sh" "$ORVANTA_MINGW_PREFIX"

# JUCE's post-build step for a plugin bundle calls Windows' attrib.
export PATH="$root/tools/windows-host:$PATH"

# The smoke test under Wine probes the display where the native build's
# display-geometry.json says, and the audio cases play and record with its
# tone client and recorder; a native build makes them if they are not there yet.
native_build="${ORVANTA_NATIVE_BUILD:-$root/build}"
native_tone_client="$native_build/tests/app/orvanta-tone-client"
native_recorder="$native_build/tests/plugins/daw-hosts/orvanta-recorder"
if [ ! -f "$native_build/display-geometry.json" ] || [ ! -x "$native_tone_client" ] || [ ! -x "$native_recorder" ]; then
    "$root/tools/build.sh" "$native_build"
fi

# Debian's JUCE config is found through JUCE_DIR (the toolchain searches the
# mingw sysroot only); its host juceaide makes the icon and resources. The
# tests are those of tests/windows, run on this machine; they are asked for
# by name, since a build folder made before they were registered there has
# them switched off.
"$root/tools/build.sh" "$build_dir" \
    -DORVANTA_DISPLAY_GEOMETRY="$native_build/display-geometry.json" \
    -DORVANTA_NATIVE_TONE_CLIENT="$native_tone_client" \
    -DORVANTA_NATIVE_RECORDER="$native_recorder" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/x86_64-w64-mingw32.cmake" \
    -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 \
    -DORVANTA_MINGW_PREFIX="$ORVANTA_MINGW_PREFIX" \
    -DORVANTA_BUILD_TESTS=ON \
    -DORVANTA_BUILD_BENCHMARKS=OFF \
    "$@"

echo "$build_dir/Orvanta_artefacts/Release/Standalone/Orvanta.exe"
