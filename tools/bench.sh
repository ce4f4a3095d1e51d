#!/usr/bin/env bash
# Builds Orvanta and runs its benchmarks: every measurement five times, the
# repetitions interleaved in random order so that both forms of the
# estimator meet the same load, and the medians summed up at the end in the
# tables of docs/performance.md. Not part of tools/test.sh.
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
