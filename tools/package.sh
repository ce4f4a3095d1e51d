#!/usr/bin/env bash
# Builds the packages people install, each from its Release build:
#   the Debian package  BUILD_DIR/packages/orvanta_<version>-1_amd64.deb   (cpack -G DEB)
#   the Windows zip     WINDOWS_BUILD_DIR/packages/Orvanta-<version>-windows-x64.zip  (cpack -G ZIP)
#
#   tools/package.sh [deb] [zip]      (both when none is named)
#
# BUILD_DIR is $ORVANTA_BUILD_DIR or build/, WINDOWS_BUILD_DIR is
# $ORVANTA_WINDOWS_BUILD_DIR or build-windows/; both are built first (the
# builds tools/test.sh uses, so nothing is compiled twice). Prints the path of
# each package made.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${ORVANTA_BUILD_DIR:-$root/build}"
windows_build_dir="${ORVANTA_WINDOWS_BUILD_DIR:-$root/build-windows}"
kinds=("$@")
[ ${#kinds[@]} -eq 0 ] && kinds=(deb zip)

make_package()
{
    local dir="$1" generator="$2" pattern="$3"
    rm -rf "$dir/packages"
    # CPack's own log goes to the build folder; the package path is the one line printed.
    (cd "$dir" && cpack -G "$generator" -B "$dir/packages" > "$dir/cpack-$generator.log" 2>&1) \
        || { tail -n 40 "$dir/cpack-$generator.log" >&2; exit 1; }
    rm -rf "$dir/packages/_CPack_Packages"
    local made=("$dir"/packages/$pattern)
    [ -f "${made[0]}" ] || { echo "cpack made no $pattern in $dir/packages" >&2; exit 1; }
    echo "${made[0]}"
}

for kind in "${kinds[@]}"; do
    case "$kind" in
        deb)
            "$root/tools/install-deps.sh" --package
            "$root/tools/build.sh" "$build_dir" > /dev/null
            make_package "$build_dir" DEB "orvanta_*_amd64.deb"
            ;;
        zip)
            "$root/tools/build-windows.sh" "$windows_build_dir" > /dev/null
            make_package "$windows_build_dir" ZIP "Orvanta-*-windows-x64.zip"
            ;;
        *)
            echo "unknown package '$kind' (deb or zip)" >&2
            exit 2
            ;;
    esac
done
