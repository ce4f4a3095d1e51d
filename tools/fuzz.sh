#!/usr/bin/env bash
# Builds the libFuzzer targets (tests/fuzz/) with clang 14, AddressSanitizer
# and UndefinedBehaviorSanitizer in build-fuzz/, writes their seed corpus and
# runs each target for the given time, two at a time. Not part of
# tools/test.sh: what a run finds is kept under tests/fuzz/regressions/, and
# the test command replays that.
#   tools/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]     (60 s, every target)
#
# Each target's corpus grows in build-fuzz/fuzz/corpus/<target>/ from one
# run to the next; its log, and any input that crashed, hung or broke a
# check, land in build-fuzz/fuzz/<target>.log and build-fuzz/fuzz/findings/.
# ORVANTA_FUZZ_JOBS sets how many targets run at once (2).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$root/build-fuzz"
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(recording state process-block settings)
jobs="${ORVANTA_FUZZ_JOBS:-2}"

"$root/tools/install-deps.sh" --fuzz

# Only what the fuzzers need: the shared code, the analyser's code and the
# fuzzers themselves, built as tools/build.sh builds every folder.
"$root/tools/build.sh" "$build_dir" -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DORVANTA_FUZZ=ON \
    -DORVANTA_BUILD_TESTS=OFF -DORVANTA_BUILD_BENCHMARKS=OFF -DORVANTA_PLUGIN_FORMATS=Standalone

out="$build_dir/fuzz"
mkdir -p "$out/findings"
rm -rf "$out/seeds"
"$build_dir/tests/fuzz/orvanta-fuzz-seeds" "$out/seeds"

export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

fuzz_one() {
    local t="$1"
    mkdir -p "$out/corpus/$t" "$out/findings/$t"
    # A recording may decode to far more audio than its bytes; 20 s for one
    # input is still a hang. New inputs are written into the corpus folder,
    # the seeds are read from theirs.
    "$build_dir/tests/fuzz/orvanta-fuzz-$t" "$out/corpus/$t" "$out/seeds/$t" \
        -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len=32768 \
        -print_final_stats=1 -artifact_prefix="$out/findings/$t/" > "$out/$t.log" 2>&1
}

summarise() {
    local t="$1" status="$2" log="$out/$1.log"
    local line execs cov ft corpus
    line="$(grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE|INITED)' "$log" | tail -n 1 || true)"
    execs="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")"
    cov="$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<< "$line")"
    ft="$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<< "$line")"
    corpus="$(sed -n 's/.* corp: \([0-9]*\/[0-9A-Za-z]*\).*/\1/p' <<< "$line")"
    # The corpus as libFuzzer holds it at the end (inputs/bytes); the folder
    # also keeps the inputs it has since replaced by smaller ones.
    printf '%-14s status %s  exec/s %s  cov %s  ft %s  corpus %s  findings %s\n' "$t" "$status" \
        "${execs:-?}" "${cov:-?}" "${ft:-?}" "${corpus:-?}" "$(find "$out/findings/$t" -type f | wc -l)"
}

status=0
for ((i = 0; i < ${#targets[@]}; i += jobs)); do
    batch=("${targets[@]:i:jobs}")
    pids=()
    echo "== fuzzing ${batch[*]} for $seconds s each"
    for t in "${batch[@]}"; do
        fuzz_one "$t" &
        pids+=($!)
    done
    for j in "${!batch[@]}"; do
        result=0
        wait "${pids[$j]}" || result=$?
        [ "$result" -ne 0 ] && status=1
        summarise "${batch[$j]}" "$result"
    done
done

if [ "$status" -ne 0 ]; then
    echo "A target found something: its input is in $out/findings/, its report in $out/<target>.log."
    echo "Keep the input under tests/fuzz/regressions/<target>/ once the fault is mended."
fi
exit "$status"
