#!/usr/bin/env bash
# Sets up, builds the sanitizer preset and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
cmake --preset check
cmake --build --preset check -j "$jobs"
ctest --preset check -j "$jobs"
