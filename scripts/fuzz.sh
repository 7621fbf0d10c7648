#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs every fuzz target for SECONDS each (60 unless given), FUZZ_JOBS targets at
# once (half the cores unless given, at most 6), each from its seed corpus and
# regressions (fuzz/corpus/<target>, fuzz/regressions/<target>) with a working corpus
# of its own under build/fuzz/runs/<target>. Then prints one table row per target:
# the seconds it ran, executions, the coverage (libFuzzer's "cov") it gained over its
# seeds, and the crashes, hangs and leaks it found (a finding ends that target's run;
# its input and the log are kept under build/fuzz/runs/<target>/). The targets whose
# inputs are files (marked FILES in fuzz/CMakeLists.txt: text documents, world files,
# save slots, model files, the launcher's files and the like) run with inputs of up to
# 1 MiB under tighter memory limits (-rss_limit_mb=1024, -malloc_limit_mb=256), so that
# a reader that keeps far more than it reads is a finding too. The exit status is 1
# when any target found something, 2 for a usage error. JOBS sets the number of
# parallel build jobs (default: every processor).
#
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]   the targets (every one unless named)
#   bash scripts/fuzz.sh --help                  this text
set -euo pipefail
cd "$(dirname "$0")/.."
usage() {
    sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'
}
case "${1:-}" in
    -h | --help | help)
        usage
        exit 0
        ;;
esac
seconds="${1:-60}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
    echo "fuzz.sh: SECONDS must be a whole number of seconds from 1, not '$seconds'" >&2
    usage >&2
    exit 2
fi
shift || true
cores=$(nproc)
jobs="${FUZZ_JOBS:-$(((cores + 1) / 2))}"
[ "$jobs" -gt 6 ] && [ -z "${FUZZ_JOBS:-}" ] && jobs=6
[ "$jobs" -lt 1 ] && jobs=1
build_jobs="${JOBS:-$cores}"

bash scripts/setup.sh fuzz
cmake --preset fuzz >/dev/null
if [ $# -gt 0 ]; then
    targets=("$@")
else
    mapfile -t targets < <(sed -n 's/^duskwold_fuzz(NAME \([a-z_]*\).*/\1/p' fuzz/CMakeLists.txt)
fi
build_targets=(demo)
for t in "${targets[@]}"; do build_targets+=("${t}_fuzz"); done
cmake --build --preset fuzz -j "$build_jobs" --target "${build_targets[@]}"

runs=build/fuzz/runs
file_targets=" $(sed -n 's/^duskwold_fuzz(NAME \([a-z_]*\) FILES.*/\1/p' fuzz/CMakeLists.txt | tr '\n' ' ')"
run_one() {
    # Absolute paths: a target may change its working folder (the game's runs in its
    # game folder).
    local target="$1" dir="$PWD/$runs/$1"
    rm -rf "$dir"
    mkdir -p "$dir/corpus" "$dir/found"
    local seeds=("$PWD/fuzz/corpus/$target")
    [ -d "fuzz/regressions/$target" ] && seeds+=("$PWD/fuzz/regressions/$target")
    local program="$PWD/build/fuzz/fuzz/${target}_fuzz"
    export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
    # -timeout: an input that runs longer is a hang; -rss_limit_mb: memory beyond it
    # is a finding too. The first finding ends the target's run (its input is kept in
    # found/); the run's final statistics give the executions.
    local limits=(-rss_limit_mb=2048)
    case "$file_targets" in
        *" $target "*) limits=(-max_len=1048576 -rss_limit_mb=1024 -malloc_limit_mb=256) ;;
    esac
    local start=$SECONDS
    (cd "$dir" && "$program" -max_total_time="$seconds" -timeout=10 "${limits[@]}" \
        -artifact_prefix="$dir/found/" -print_final_stats=1 "$dir/corpus" "${seeds[@]}" >log.txt 2>&1) || true
    # The seconds it ran (less than asked when a finding ended it).
    echo $((SECONDS - start)) >"$dir/seconds.txt"
}
export -f run_one
export runs seconds file_targets

echo "Running ${#targets[@]} targets for ${seconds} s each, $jobs at once"
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$1"' _ {}

# The table.
status=0
printf '| %-16s | %7s | %12s | %12s | %7s | %5s | %5s |\n' target seconds executions "new coverage" crashes hangs leaks
printf '|%s|%s|%s|%s|%s|%s|%s|\n' ------------------ --------- -------------- -------------- --------- ------- -------
for target in "${targets[@]}"; do
    log="$runs/$target/log.txt"
    execs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' || true)
    # Coverage: the seeds' (INITED) and the last reported. A target that failed on a
    # seed has neither line; under pipefail the missing match must not end the table.
    seed_cov=$(grep -E 'INITED' "$log" | grep -oE 'cov: [0-9]+' | head -1 | awk '{print $2}' || true)
    last_cov=$(grep -oE 'cov: [0-9]+' "$log" | tail -1 | awk '{print $2}' || true)
    gain=$((${last_cov:-0} - ${seed_cov:-0}))
    crashes=$(find "$runs/$target/found" -name 'crash-*' | wc -l)
    hangs=$(find "$runs/$target/found" -name 'timeout-*' | wc -l)
    leaks=$(find "$runs/$target/found" -name 'leak-*' | wc -l)
    ooms=$(find "$runs/$target/found" -name 'oom-*' | wc -l)
    crashes=$((crashes + ooms))
    [ $((crashes + hangs + leaks)) -gt 0 ] && status=1
    ran=$(cat "$runs/$target/seconds.txt" 2>/dev/null || true)
    printf '| %-16s | %7s | %12s | %12s | %7s | %5s | %5s |\n' "$target" "${ran:-?}" "${execs:-0}" "+$gain" "$crashes" "$hangs" "$leaks"
done
exit $status
