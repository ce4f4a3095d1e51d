#!/usr/bin/env bash
# Builds static libpng and libjpeg for 64-bit Windows (mingw-w64) from
# Debian's own source packages, and caches the result. JUCE as Debian ships
# it uses the system's image libraries instead of its bundled copies, and
# Debian has mingw packages of zlib only.
#
#   tools/build-mingw-image-libs.sh [PREFIX]
#
# PREFIX (default: $ORVANTA_MINGW_PREFIX, else ~/.cache/orvanta/mingw-w64)
# receives include/ and lib/. A finished prefix is left alone, so running
# this again costs nothing. The sources come through apt with a private
# source list, made from the machine's own apt sources, and private package
# lists; the system's apt set-up is not touched.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
prefix="${1:-${ORVANTA_MINGW_PREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/orvanta/mingw-w64}}"
stamp="$prefix/.complete"
source_packages=(libpng1.6 libjpeg-turbo)

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "${source_packages[*]}" ]; then
    exit 0
fi

work="$prefix.work"
rm -rf "$work" "$prefix"
mkdir -p "$work/lists/partial" "$work/src" "$prefix"

# The machine's own Debian archive, whatever mirror its apt uses, as deb-src.
python3 "$root/tools/debian-source-list.py" > "$work/sources.list"

apt_private=(
    -o Dir::Etc::SourceList="$work/sources.list"
    -o Dir::Etc::SourceParts=/dev/null
    -o Dir::State::Lists="$work/lists"
    -o Dir::Cache::pkgcache=
    -o Dir::Cache::srcpkgcache=
    -o APT::Sandbox::User=root
)

echo "Fetching Debian sources: ${source_packages[*]}"
apt-get "${apt_private[@]}" -qq update

# The mirror does not always hold the newest upload's files (security
# updates especially), so each package falls back to the older versions
# the archive lists, newest first.
fetch_source()
{
    local package="$1" version
    for version in $(apt-cache "${apt_private[@]}" showsrc "$package" \
                         | sed -n 's/^Version: //p' | sort -u -r -V); do
        if (cd "$work/src" && apt-get "${apt_private[@]}" -qq source "$package=$version" > /dev/null 2>&1); then
            echo "  $package $version"
            return 0
        fi
        rm -rf "$work/src/${package}"[-_]*
    done
    echo "Could not fetch the source of $package from Debian's archive" >&2
    exit 1
}

for package in "${source_packages[@]}"; do
    fetch_source "$package"
done

toolchain="$root/cmake/x86_64-w64-mingw32.cmake"
sysroot=/usr/x86_64-w64-mingw32
common=(
    -DCMAKE_TOOLCHAIN_FILE="$toolchain"
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX="$prefix"
    -DCMAKE_POSITION_INDEPENDENT_CODE=OFF
)

build_one()
{
    local name="$1"; shift
    local src
    src="$(find "$work/src" -maxdepth 1 -mindepth 1 -type d -name "$name-*" | head -n 1)"
    [ -n "$src" ] || { echo "No unpacked source for $name" >&2; exit 1; }
    echo "Building $name for mingw-w64"
    local log="$work/$name.log"
    cmake -S "$src" -B "$work/build-$name" "${common[@]}" "$@" > "$log" 2>&1 \
        && cmake --build "$work/build-$name" --parallel "$(nproc)" >> "$log" 2>&1 \
        && cmake --install "$work/build-$name" >> "$log" 2>&1 \
        || { tail -n 40 "$log" >&2; exit 1; }
    echo "$src"
}

build_one libpng1.6 \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_INCLUDE_DIR="$sysroot/include" -DZLIB_LIBRARY="$sysroot/lib/libz.a" > /dev/null

jpeg_src="$(build_one libjpeg-turbo \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF \
    -DCMAKE_INSTALL_LIBDIR="$prefix/lib" -DCMAKE_INSTALL_INCLUDEDIR="$prefix/include" | tail -n 1)"

# JUCE's JPEG loader includes jpegint.h, which libjpeg-turbo does not install.
cp "$jpeg_src/jpegint.h" "$prefix/include/"

# JUCE declares libjpeg inside a namespace of its own and then names
# jpeglibNamespace::boolean, so the typedef must be inside it. jconfig.h
# leaves it out when windows.h (through rpcndr.h) came first, which is
# always the case in JUCE; C++ accepts the repeated typedef of one type.
jconfig="$prefix/include/jconfig.h"
grep -q '^#ifndef __RPCNDR_H__' "$jconfig" || { echo "jconfig.h has no rpcndr.h guard to widen" >&2; exit 1; }
sed -i 's/^#ifndef __RPCNDR_H__/#if ! defined (__RPCNDR_H__) || defined (__cplusplus)/' "$jconfig"

# Only the libraries and headers are wanted.
rm -rf "$prefix/bin" "$prefix/share"
rm -rf "$work"
echo "${source_packages[*]}" > "$stamp"
echo "mingw-w64 image libraries in $prefix"
