#!/usr/bin/env bash
# Sets up, builds the sanitizer preset and runs every test. JOBS sets the number of
# parallel build and test jobs (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=${JOBS:-$(nproc)}
cmake --preset check
cmake --build --preset check -j "$jobs"
ctest --preset check -j "$jobs"
