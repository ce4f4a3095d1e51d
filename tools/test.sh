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
sanitizers=1
[ "${ORVANTA_SKIP_SANITIZERS:-0}" = "1" ] && sanitizers=0

phase_started=$(date +%s)
phase_done()
{
    local now=$(date +%s)
    echo "== tools/test.sh: $1 took $(( now - phase_started )) s"
    phase_started=$now
}

# Every package any step below uses, in one call before anything runs, so
# that no case's outcome depends on which step happened to install what.
# --package: the validators and lintian of the package checks; --pipewire:
# the PipeWire of the desktop cases; --devices: ALSA's plugin devices the
# application's device cases choose; --web: emscripten, Chromium and npm;
# --windows and --arm64: the cross-builds and their checks.
"$root/tools/install-deps.sh" --package --pipewire --devices --web --windows --arm64
phase_done "installing packages"

# The C and C++ sources are formatted as .clang-format says, and flake8 finds
# nothing in the Python scripts.
"$root/tools/check-format.sh"

"$root/tools/build.sh" "$build_dir"

# The Debian package made from this build, which package.deb (ctest -L
# package) checks and installs in a throw-away root, and the web tuner's zip,
# which package.web unpacks, serves and tunes with.
"$root/tools/package.sh" deb web
phase_done "the native build and its packages"

# The native tests mostly wait on one display or one JACK server at a time,
# so the other build folders are built meanwhile, one after the other, at a
# low priority: the sanitizers' (JUCE's modules compiled with each), the
# Windows x64 build with its mingw libraries, and the arm64 build with its
# sysroot. Each step's output goes to a log of its own, shown when the tests
# that need it start. The chain runs as a job of its own (set -m), so that a
# failure anywhere ends it with all its compilers.
# Beside the build folders, not in one: web.start checks that nothing in
# build/ changes while it runs.
steps_dir="$root/build-background"
rm -rf "$steps_dir"
mkdir -p "$steps_dir"
build_step()
{
    local start=$(date +%s)
    "$@" > "$steps_dir/$step.log" 2>&1
    echo "== tools/test.sh: the $step build took $(( $(date +%s) - start )) s" >> "$steps_dir/$step.log"
    touch "$steps_dir/$step.done"
}
set -m
(
    set -e
    trap 'touch "$steps_dir/ended"' EXIT
    if [ $sanitizers = 1 ]; then
        step=asan build_step nice "$root/tools/sanitize.sh" --build address
        step=tsan build_step nice "$root/tools/sanitize.sh" --build thread
    fi
    step=windows build_step nice "$root/tools/build-windows.sh" "$root/build-windows"
    step=arm64 build_step nice "$root/tools/build-arm64.sh" "$root/build-arm64"
) &
builds=$!
set +m
trap 'kill -- -$builds 2> /dev/null || true' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# Waits for a step of the chain, then shows its log; a step that failed (the
# chain ended without it) fails the whole run.
built()
{
    while [ ! -e "$steps_dir/$1.done" ]; do
        if [ -e "$steps_dir/ended" ] && [ ! -e "$steps_dir/$1.done" ]; then
            echo "== tools/test.sh: the $1 build failed:" >&2
            cat "$steps_dir/$1.log" >&2 || true
            exit 1
        fi
        sleep 2
    done
    cat "$steps_dir/$1.log"
    phase_done "waiting for the $1 build"
}

ctest --test-dir "$build_dir" --output-on-failure --timeout 600
phase_done "the native tests"

# The unit, component and validation tests again under AddressSanitizer with
# UndefinedBehaviorSanitizer and under ThreadSanitizer. ORVANTA_SKIP_SANITIZERS=1
# leaves them out of a quick local run.
if [ $sanitizers = 1 ]; then
    built asan
    "$root/tools/sanitize.sh" --test address
    phase_done "the AddressSanitizer tests"
    built tsan
    "$root/tools/sanitize.sh" --test thread
    phase_done "the ThreadSanitizer tests"
fi

# The Windows x64 build's PE resources, a smoke test under Wine, and the zip
# and the installer made from it, which package.zip and package.installer*
# check.
built windows
"$root/tools/package.sh" zip installer
ctest --test-dir "$root/build-windows" --output-on-failure --timeout 600
phase_done "the Windows packages and tests"

# The arm64 build's programs and plugins under qemu-aarch64, the arm64
# package made from it, and its readings against this machine's.
built arm64
"$root/tools/package.sh" deb-arm64
# Under qemu each test is bound by one emulated core, so they run side by
# side; those that need a display or a JACK server still take turns (their
# CTest resource locks).
ctest --test-dir "$root/build-arm64" --output-on-failure --timeout 600 --parallel "$(nproc)"
phase_done "the arm64 package and tests"
