#!/usr/bin/env bash
# Builds the unit, component and validation tests with AddressSanitizer and
# UndefinedBehaviorSanitizer, and with ThreadSanitizer, each in a build folder
# of its own (JUCE's modules are compiled with the sanitizer too), and runs
# them. Any report fails the run.
#   tools/sanitize.sh [--build | --test] [address] [thread]
# Both sanitizers when none is named; --build only builds their folders and
# --test only runs what is already built there (tools/test.sh builds them
# while the native tests run).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
steps=(build test)
case "${1:-}" in
    --build) steps=(build); shift ;;
    --test) steps=(test); shift ;;
esac
kinds=("$@")
[ ${#kinds[@]} -eq 0 ] && kinds=(address thread)

export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
# Headless: an empty DISPLAY would send JUCE to ":0" and any X server there.
export DISPLAY=:none

# The tests open ALSA's default device. pipewire-alsa (which the PipeWire
# cases need on the machine) makes PipeWire's plugin that default, and the
# plugin leaks what it allocated when no PipeWire answers; so the tests run
# on ALSA's configuration without the machine's fragments, as every
# end-to-end case does (tests/harness/alsa.py).
alsa_folder="$(mktemp -d)"
trap 'rm -rf "$alsa_folder"' EXIT
ALSA_CONFIG_PATH="$(PYTHONPATH="$root/tests" /usr/bin/python3 -c 'import sys; from harness.alsa import AlsaConfig; print(AlsaConfig(sys.argv[1]).path)' "$alsa_folder")"
export ALSA_CONFIG_PATH

build_kind()
{
    echo "== $kind sanitizer: building in $build_dir"
    local start=$(date +%s)
    # The plugin formats and their host test stay out: their wrappers are
    # loaded by hosts and helpers that carry no sanitizer runtime.
    "$root/tools/build.sh" "$build_dir" "-D$option=ON" -DORVANTA_BUILD_BENCHMARKS=OFF \
        -DORVANTA_PLUGIN_FORMATS=Standalone
    echo "== $kind sanitizer: built in $(( $(date +%s) - start )) s"
}

test_kind()
{
    # The estimator's tables of tones across the range's ends run on one
    # thread and take minutes under ThreadSanitizer, which has nothing to
    # look for in them; AddressSanitizer still runs them, for the lags they
    # read past the range.
    local filter=()
    if [ "$kind" = thread ]; then
        filter=(--gtest_filter=-Rates/RangeEdgeTest.*:Rates/InsideTheRangeTest.*:Rates/EndNoteWidthTest.*)
    fi

    local start=$(date +%s)
    for binary in tests/OrvantaCoreTests tests/OrvantaAnalyzeTests tests/OrvantaTests tests/validation/OrvantaValidationTests; do
        echo "== $kind sanitizer: $binary"
        (cd "$build_dir" && "./$binary" --gtest_brief=1 "${filter[@]}")
    done
    echo "== $kind sanitizer: tests ran in $(( $(date +%s) - start )) s"

    if [ "$kind" = address ]; then
        # The application on each device of ALSA's plugins, with a JACK
        # server, on the machine's own ALSA configuration. Leaks are not
        # looked for: PipeWire's plugin leaks when no PipeWire answers.
        start=$(date +%s)
        echo "== $kind sanitizer: the application on ALSA's plugin devices"
        PYTHONPATH="$root/tests" ASAN_OPTIONS="${ASAN_OPTIONS/detect_leaks=1/detect_leaks=0}" /usr/bin/python3 \
            "$root/tests/app/device_sweep.py" --app "$build_dir/Orvanta_artefacts/Release/Standalone/Orvanta" \
            --tone-client "$build_dir/tests/app/orvanta-tone-client" --geometry "$build_dir/display-geometry.json" \
            --output "$build_dir/test-output/app" sweep-alsa-plugins
        echo "== $kind sanitizer: the devices ran in $(( $(date +%s) - start )) s"
    fi
}

for kind in "${kinds[@]}"; do
    case "$kind" in
        address) option=ORVANTA_SANITIZE_ADDRESS; build_dir="$root/build-asan" ;;
        thread)  option=ORVANTA_SANITIZE_THREAD;  build_dir="$root/build-tsan" ;;
        *) echo "unknown sanitizer '$kind' (address or thread)" >&2; exit 2 ;;
    esac
    for step in "${steps[@]}"; do
        "${step}_kind"
    done
done
