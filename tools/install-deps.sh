#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Orvanta
# need, and nothing that is already there. Safe to run again and again.
set -euo pipefail

packages=(
    build-essential cmake pkg-config ccache
    # Applies the mends in cmake/juce-<version>/ to copies of JUCE files.
    patch
    juce-modules-source
    libasound2-dev libjack-jackd2-dev
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev
    libfreetype-dev libfontconfig1-dev fonts-dejavu-core
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    # orvanta-analyze decodes recordings with libsndfile (MP3 and Opus since 1.1).
    libsndfile1-dev
    libgtest-dev libbenchmark-dev
    xvfb xauth x11-utils xdotool imagemagick
    jackd2 jack-tools
    libclang-rt-19-dev
    python3
    # The end-to-end harness reads screenshots with Pillow and numpy (numpy
    # also makes tools/accuracy.py's tones); the format check uses clang-format
    # for the C and C++ sources and flake8 for the Python scripts.
    python3-pil python3-numpy
    clang-format-14 flake8
    # Configuring draws the packaged icons from the SVG.
    librsvg2-bin
    # The build subsets the display's typeface to WOFF2 for the page.
    fonttools python3-brotli
    # The OCR that reads the audio settings dialog's rows and lists in the
    # application's cases (tests/harness/settings_dialog.py) and the
    # installer's pages in the Windows checks.
    tesseract-ocr tesseract-ocr-eng
    # The plugin formats' checks: lv2ls and lv2info, the LV2 schemas, sord_validate.
    lilv-utils lv2-dev sordi
    # pluginval, built with the tests (tests/plugins/validators), hosts LADSPA
    # plugins as well and needs ladspa.h.
    ladspa-sdk
)

# Hosts the plugin bundles are tested in (tests/plugins/daw-hosts): console jalv
# and Ardour, whose headless ardour7-lua and VST3 scanner come in its package.
packages+=(jalv ardour)

# The Windows cross-build and its checks under Wine (tools/build-windows.sh).
windows_packages=(
    g++-mingw-w64-x86-64-posix libz-mingw-w64-dev dpkg-dev ninja-build
    # The Windows host test program is built with GoogleTest from its sources.
    googletest
    wine wine64 icoutils xvfb xdotool imagemagick python3
    python3-pil python3-numpy
    # The installer (tools/package.sh installer).
    nsis
    # The audio cases under Wine: Wine's ALSA driver plays and records through
    # ALSA's JACK PCM (libasound2-plugins) on a JACK dummy server.
    libasound2-plugins jackd2
)

# The application's cases on the machine's own ALSA devices
# (tests/app/device_sweep.py): libasound2-plugins brings ALSA's "jack" and
# "pulse" devices, which they choose and sweep; pipewire-alsa its "pipewire"
# device, with the PipeWire group.
device_packages=(libasound2-plugins)

# The arm64 cross-build and its checks under qemu-user (tools/build-arm64.sh);
# its libraries are unpacked into a sysroot of its own (tools/arm64-sysroot.sh),
# never installed. dpkg-dev names the target's architecture and reads the
# package's dependencies; ninja-build as for the Windows build.
arm64_packages=(
    crossbuild-essential-arm64 qemu-user dpkg-dev ninja-build
    xvfb xauth x11-utils xdotool imagemagick python3 python3-pil python3-numpy lintian
)

# The packages and their checks (tools/package.sh, tests/package/):
# dpkg-shlibdeps, and the validators.
package_packages=(
    dpkg-dev lintian desktop-file-utils appstream lilv-utils
    xvfb xdotool imagemagick jackd2 python3
)

# The end-to-end cases on a private PipeWire (tests/harness/pipewire.py),
# for the tests alone: pipewire-alsa makes PipeWire ALSA's default device for
# the whole machine, so tools/start.sh never installs these. Every case sets
# ALSA's configuration for itself (tests/harness/alsa.py).
pipewire_packages=(
    pipewire pipewire-bin pipewire-jack pipewire-alsa wireplumber dbus-daemon jackd2
)

# The libFuzzer targets (tools/fuzz.sh): clang 14 and its runtimes.
fuzz_packages=(clang-14 libclang-rt-14-dev)

# The web tuner (web/): emscripten compiles it, and its tests drive Chromium
# with puppeteer-core under node. Without recommends: chromium-common's
# fonts-liberation would change the face the desktop tuner draws with. npm
# (and Debian's node with it) only where there is none, as a node from
# elsewhere conflicts with Debian's npm.
web_packages=(emscripten chromium)

# The real-instrument measurements of tools/accuracy.py: notes rendered by
# fluidsynth from the FluidR3 soundfont, and aubio's pitch tracker beside ours.
accuracy_packages=(fluidsynth fluid-soundfont-gm aubio-tools python3-numpy)

while [ $# -gt 0 ]; do
    case "$1" in
        --windows) packages+=("${windows_packages[@]}") ;;
        --arm64) packages+=("${arm64_packages[@]}") ;;
        --devices) packages+=("${device_packages[@]}") ;;
        --package) packages+=("${package_packages[@]}") ;;
        --pipewire) packages+=("${pipewire_packages[@]}") ;;
        --fuzz) packages+=("${fuzz_packages[@]}") ;;
        --web)
            packages+=("${web_packages[@]}")
            command -v npm > /dev/null || packages+=(npm)
            ;;
        --accuracy) packages+=("${accuracy_packages[@]}") ;;
        *) break ;;
    esac
    shift
done

if [ "${1:-}" = "--list" ]; then
    printf '%s\n' "${packages[@]}"
    exit 0
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
# jackd2 asks about real-time priority; answer it up front so nothing waits.
echo "jackd2 jackd/tweak_rt_limits boolean false" | "${sudo_cmd[@]}" debconf-set-selections
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" > /dev/null
