#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing: the compilers and
# tools, GoogleTest and Google Benchmark, Qt 5 for the launcher, ncursesw for the
# console client, and for the console's tests and window tmux, xterm, Xvfb and the X
# utilities (xwininfo). With the argument "bench", also the comparators the
# benchmarks measure against and python3 for their table; with "fuzz", clang and its
# libFuzzer runtime.
#
#   bash scripts/setup.sh [bench|fuzz]
#   bash scripts/setup.sh --help       this text
set -euo pipefail
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
    sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'
    exit 0
fi
packages=(cmake ninja-build g++ make libgtest-dev libgmock-dev libbenchmark-dev clang-format qtbase5-dev libncurses-dev tmux xterm x11-utils xvfb xauth)
if [ "${1:-}" = bench ]; then
    packages+=(nlohmann-json3-dev rapidjson-dev python3)
fi
if [ "${1:-}" = fuzz ]; then
    packages+=(clang libclang-rt-dev)
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q "${missing[@]}"
fi
