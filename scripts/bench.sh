#!/usr/bin/env bash
# Sets up (with the comparators' packages), builds the optimised benchmark preset and
# runs every benchmark program, then the soak of random play (SOAK_FRAMES frames,
# 500000 unless set; 0 leaves it out). Arguments go to each benchmark program (for
# example --benchmark_filter=Text). JOBS sets the number of parallel build jobs
# (default: every processor).
set -euo pipefail
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
    cat <<'USAGE'
usage: scripts/bench.sh [benchmark options...]
Sets up the comparators' packages, builds the "bench" preset and runs every benchmark
program with the given options (for example --benchmark_filter=Text), then the soak of
random play (build/bench/bench/soak/game_soak).
Environment: JOBS, the parallel build jobs (default: every processor); SOAK_FRAMES,
the soak's frames (default 500000; the memory gate judges runs of 40000 or more;
0 leaves the soak out).
USAGE
    exit 0
fi
cd "$(dirname "$0")/.."
bash scripts/setup.sh bench
cmake --preset bench
cmake --build --preset bench -j "${JOBS:-$(nproc)}"
status=0
for program in build/bench/bench/*_bench; do
    [ -x "$program" ] || continue
    echo "== $(basename "$program")"
    "$program" "$@" || status=1
done
if [ "${SOAK_FRAMES:-500000}" != 0 ]; then
    echo "== game_soak"
    build/bench/bench/soak/game_soak --frames "${SOAK_FRAMES:-500000}" || status=1
fi
exit $status
