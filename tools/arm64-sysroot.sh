#!/usr/bin/env bash
# Unpacks Debian's arm64 libraries into a sysroot for the arm64 cross-build
# and for running its programs under qemu-aarch64.
#
#   tools/arm64-sysroot.sh SYSROOT
#
# The packages, with every package they depend on, come through apt with the
# arm64 architecture in a private set-up: a source list made from the
# machine's own apt sources, private package lists and an empty dpkg status,
# so that the whole closure is fetched. Each is unpacked with dpkg-deb -x;
# nothing is installed, and the system's apt and dpkg are not touched (a
# multiarch install would upgrade the machine's own amd64 libraries to the
# archive's versions). A finished sysroot with the same package list is left
# alone, so running this again costs nothing.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
sysroot="$(realpath -m "${1:?usage: tools/arm64-sysroot.sh SYSROOT}")"
stamp="$sysroot/.complete"

# What the build links (tools/install-deps.sh's development packages), the
# test programs' GoogleTest and Google Benchmark, and lv2info for the bundle.
packages=(
    libasound2-dev libjack-jackd2-dev
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev
    libfreetype-dev libfontconfig1-dev fonts-dejavu-core
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    libsndfile1-dev
    libgtest-dev libbenchmark-dev
    lilv-utils
)

# The stamp names the packages and the way the sysroot is laid out, so that
# a change to either makes it again.
layout=1
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$layout ${packages[*]}" ]; then
    exit 0
fi

work="$sysroot.work"
rm -rf "$work" "$sysroot"
mkdir -p "$work/lists/partial" "$work/archives/partial" "$work/dpkg" "$sysroot"
touch "$work/dpkg/status"

# The machine's own Debian archive, whatever mirror its apt uses.
python3 "$root/tools/debian-source-list.py" | sed 's/^deb-src /deb /' > "$work/sources.list"

apt_private=(
    -o APT::Architecture=arm64
    -o APT::Architectures::=arm64
    -o Dir::Etc::SourceList="$work/sources.list"
    -o Dir::Etc::SourceParts=/dev/null
    -o Dir::Etc::Preferences=/dev/null
    -o Dir::Etc::PreferencesParts=/dev/null
    -o Dir::State::Lists="$work/lists"
    -o Dir::State::status="$work/dpkg/status"
    -o Dir::Cache::Archives="$work/archives"
    -o Dir::Cache::pkgcache=
    -o Dir::Cache::srcpkgcache=
    -o Debug::NoLocking=1
    -o APT::Sandbox::User=root
    -o APT::Install-Recommends=false
)

echo "Fetching Debian's arm64 packages: ${packages[*]}"
apt-get "${apt_private[@]}" -qq update
apt-get "${apt_private[@]}" -qq -y --download-only install "${packages[@]}" > /dev/null

count=0
for deb in "$work"/archives/*.deb; do
    dpkg-deb -x "$deb" "$sysroot"
    count=$((count + 1))
done
# The packages' symbols and shlibs files, which dpkg-shlibdeps reads to name
# the packages a binary depends on (tools/package.sh deb-arm64). No dpkg
# database says who owns the sysroot's libraries, so they are gathered into
# DEBIAN/ at its top, where dpkg-shlibdeps looks for those of a library in a
# folder of packages being built.
mkdir -p "$sysroot/DEBIAN"
: > "$sysroot/DEBIAN/symbols"
: > "$sysroot/DEBIAN/shlibs"
for deb in "$work"/archives/*.deb; do
    control="$work/control"
    rm -rf "$control"
    dpkg-deb -e "$deb" "$control"
    for kind in symbols shlibs; do
        if [ -f "$control/$kind" ]; then
            cat "$control/$kind" >> "$sysroot/DEBIAN/$kind"
        fi
    done
done

# Links that point at absolute paths would lead out of the sysroot, to the
# machine's own amd64 files; each is made relative to the sysroot.
while IFS= read -r -d '' link; do
    target="$(readlink "$link")"
    case "$target" in
        /*)
            ln -sfn "$(realpath -m -s --relative-to="$(dirname "$link")" "$sysroot$target")" "$link"
            ;;
    esac
done < <(find "$sysroot" -type l -print0)

rm -rf "$work"
echo "$layout ${packages[*]}" > "$stamp"
echo "arm64 sysroot in $sysroot: $count packages, $(du -sh "$sysroot" | cut -f1)"
