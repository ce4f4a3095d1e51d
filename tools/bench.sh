#!/usr/bin/env bash
# Builds Orvanta and runs its benchmarks: every measurement five times, the
# repetitions interleaved in random order so that both forms of the
# estimator meet the same load, and the medians summed up at the end in the
# tables of docs/performance.md; then the application's CPU share. Not part of
# tools/test.sh.
#   tools/bench.sh [BUILD_DIR] [more Google Benchmark options...]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${1:-$root/build}"
shift || true

"$root/tools/install-deps.sh"
"$root/tools/build.sh" "$build_dir"

options=(--benchmark_repetitions=5
         --benchmark_report_aggregates_only=true
         --benchmark_enable_random_interleaving=true
         "$@")

# The core's estimator first, then processBlock and the editor's paint over
# the shared code.
"$build_dir/bench/OrvantaCoreBenchmarks" "${options[@]}"

# The editor paints into an image and needs no X server. Without DISPLAY,
# JUCE would try display :0 anyway and die with it if that server (another
# program's) goes away during the run, so it is pointed at none.
DISPLAY=:none "$build_dir/bench/OrvantaBenchmarks" "${options[@]}"

# The application's CPU share, idle and with a steady tone, under Xvfb on a
# JACK dummy server: a measurement case of the end-to-end script, which logs
# its figures ("measured: cpu ...") into build/test-output/measurements.
mkdir -p "$build_dir/test-output/measurements"
python="$(sed -n 's/^ORVANTA_HARNESS_PYTHON:FILEPATH=//p' "$build_dir/CMakeCache.txt")"
PYTHONPATH="$root/tests" "${python:-/usr/bin/python3}" "$root/tests/app/app_audio.py" \
    --app "$build_dir/Orvanta_artefacts/Release/Standalone/Orvanta" \
    --tone-client "$build_dir/tests/app/orvanta-tone-client" \
    --geometry "$build_dir/display-geometry.json" \
    --identity "$build_dir/identity.json" \
    --output "$build_dir/test-output/measurements" \
    cpu-idle-live | tee "$build_dir/test-output/measurements/cpu-idle-live.log" | grep "measured: cpu"
