#!/usr/bin/env bash
# Sets up, builds the sanitizer preset and runs every test. JOBS sets the number of
# parallel build and test jobs (default: every processor).
#
#   bash scripts/test.sh           builds and runs every test
#   bash scripts/test.sh --help    this text
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
    sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'
    exit 0
fi
bash scripts/setup.sh
jobs=${JOBS:-$(nproc)}
cmake --preset check
cmake --build --preset check -j "$jobs"
ctest --preset check -j "$jobs"
