#!/usr/bin/env bash
# Sets up (with the comparators' packages), builds the optimised benchmark preset and
# runs every benchmark program. Arguments go to each program (for example
# --benchmark_filter=Text). JOBS sets the number of parallel build jobs (default: every
# processor).
set -euo pipefail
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
exit $status
