#!/usr/bin/env bash
# Sets up (with the comparators' packages), builds the optimised benchmark preset and
# runs every benchmark program, five repetitions of each row, then the soak of random
# play (build/bench/bench/soak/game_soak). Without arguments the run then writes the
# table at the top of bench/README.md (bench/table.py, from the programs' JSON results
# in build/bench/results/: each row's median with the least and the most, beside its
# comparator and its aim).
#
#   bash scripts/bench.sh                the benchmarks, the soak, and the table written
#   bash scripts/bench.sh OPTIONS...     the options go to each benchmark program (for
#                                        example --benchmark_filter=Text); the table
#                                        stays as it is
#   bash scripts/bench.sh --help         this text
#
# SOAK_FRAMES sets the soak's frames (default 500000; the memory gate judges runs of
# 40000 or more; 0 leaves the soak out). JOBS sets the number of parallel build jobs
# (default: every processor).
set -euo pipefail
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
    sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'
    exit 0
fi
cd "$(dirname "$0")/.."
bash scripts/setup.sh bench
cmake --preset bench
cmake --build --preset bench -j "${JOBS:-$(nproc)}"
status=0
results=build/bench/results
rm -rf "$results"
mkdir -p "$results"
for program in build/bench/bench/*_bench; do
    [ -x "$program" ] || continue
    name=$(basename "$program")
    echo "== $name"
    "$program" --benchmark_repetitions=5 --benchmark_out="$results/$name.json" \
        --benchmark_out_format=json "$@" || status=1
done
if [ $# -eq 0 ]; then
    python3 bench/table.py "$results" bench/README.md "$(git rev-parse --short HEAD 2>/dev/null || true)" ||
        status=1
fi
if [ "${SOAK_FRAMES:-500000}" != 0 ]; then
    echo "== game_soak"
    build/bench/bench/soak/game_soak --frames "${SOAK_FRAMES:-500000}" || status=1
fi
exit $status
