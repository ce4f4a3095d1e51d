#!/usr/bin/env bash
# Builds the packages people install, each from its Release build:
#   the Debian package  BUILD_DIR/packages/orvanta_<version>-1_amd64.deb   (cpack -G DEB)
#   the arm64 package   ARM64_BUILD_DIR/packages/orvanta_<version>-1_arm64.deb (cpack -G DEB,
#                       dependencies read against the build's arm64 sysroot)
#   the Windows zip     WINDOWS_BUILD_DIR/packages/Orvanta-<version>-windows-x64.zip  (cpack -G ZIP)
#   the installer       WINDOWS_BUILD_DIR/packages/Orvanta-<version>-windows-x64-setup.exe
#                       (makensis, through the build's OrvantaInstaller target)
# (the names and the folder are cmake/OrvantaPackageFiles.cmake's), and
#   the web tuner       BUILD_DIR/packages/Orvanta-<version>-web.zip, the site's
#                       static files in a folder of that name
#
#   tools/package.sh [deb] [deb-arm64] [zip] [installer] [web]   (deb, zip and installer
#                                                                 when none is named)
#
# BUILD_DIR is $ORVANTA_BUILD_DIR or build/, WINDOWS_BUILD_DIR is
# $ORVANTA_WINDOWS_BUILD_DIR or build-windows/, ARM64_BUILD_DIR is
# $ORVANTA_ARM64_BUILD_DIR or build-arm64/; each is built first (the
# builds tools/test.sh uses, so nothing is compiled twice). Prints the path of
# each package made, where the build's package tests look for it.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${ORVANTA_BUILD_DIR:-$root/build}"
windows_build_dir="${ORVANTA_WINDOWS_BUILD_DIR:-$root/build-windows}"
arm64_build_dir="${ORVANTA_ARM64_BUILD_DIR:-$root/build-arm64}"
kinds=("$@")
[ ${#kinds[@]} -eq 0 ] && kinds=(deb zip installer)

make_package()
{
    local dir="$1" generator="$2"
    # CPack's own log goes to the build folder; the package path is the one
    # line printed, taken from CPack's report of what it made.
    local log="$dir/cpack-$generator.log"
    (cd "$dir" && cpack -G "$generator" > "$log" 2>&1) || { tail -n 40 "$log" >&2; exit 1; }
    local made
    made="$(sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' "$log")"
    [ -n "$made" ] && [ -f "$made" ] || { echo "cpack reports no $generator package made in $log" >&2; exit 1; }
    rm -rf "$(dirname "$made")/_CPack_Packages"
    echo "$made"
}

make_installer()
{
    local dir="$1"
    local log="$dir/makensis.log"
    cmake --build "$dir" --target OrvantaInstaller > "$log" 2>&1 || { tail -n 40 "$log" >&2; exit 1; }
    local made
    made="$(sed -n 's/^Output: "\(.*\)"\r*$/\1/p' "$log")"
    [ -n "$made" ] && [ -f "$made" ] || { echo "makensis reports no installer made in $log" >&2; exit 1; }
    echo "$made"
}

make_web_zip()
{
    local dir="$1"
    local name
    name="Orvanta-$(head -n 1 "$root/VERSION")-web"
    [ -f "$dir/web/site/orvanta.wasm" ] || { echo "the web tuner was not built in $dir (is emcc installed?)" >&2; exit 1; }
    local staging="$dir/packages/$name"
    rm -rf "$staging" "$staging.zip"
    mkdir -p "$staging"
    cp -a "$dir/web/site/." "$staging/"
    (cd "$dir/packages" && cmake -E tar cf "$name.zip" --format=zip "$name")
    rm -rf "$staging"
    echo "$dir/packages/$name.zip"
}

# The zip and the installer are made from one Windows build, built once.
windows_built=0
build_windows()
{
    if [ "$windows_built" -eq 0 ]; then
        "$root/tools/build-windows.sh" "$windows_build_dir" > /dev/null
        windows_built=1
    fi
}

for kind in "${kinds[@]}"; do
    case "$kind" in
        deb)
            "$root/tools/install-deps.sh" --package
            "$root/tools/build.sh" "$build_dir" > /dev/null
            make_package "$build_dir" DEB
            ;;
        deb-arm64)
            "$root/tools/build-arm64.sh" "$arm64_build_dir" > /dev/null
            # dpkg-shlibdeps reads the binaries with the target's objdump.
            DEB_HOST_ARCH=arm64 make_package "$arm64_build_dir" DEB
            ;;
        zip)
            build_windows
            make_package "$windows_build_dir" ZIP
            ;;
        installer)
            build_windows
            make_installer "$windows_build_dir"
            ;;
        web)
            "$root/tools/install-deps.sh" --web
            "$root/tools/build.sh" "$build_dir" > /dev/null
            make_web_zip "$build_dir"
            ;;
        *)
            echo "unknown package '$kind' (deb, deb-arm64, zip, installer or web)" >&2
            exit 2
            ;;
    esac
done
