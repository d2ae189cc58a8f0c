#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
brannoch_install_deps
jobs=$(nproc)
cmake -S . -B build-ci -G Ninja -DCMAKE_BUILD_TYPE=CI
cmake --build build-ci -j "$jobs"
ctest --test-dir build-ci --output-on-failure -j "$jobs"
