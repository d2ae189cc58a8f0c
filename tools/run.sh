#!/usr/bin/env bash
# Installs what is missing, builds the game and the sample-data tool (the
# tests and benchmarks are built by tools/test.sh) and runs the game in data/.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
brannoch_install_deps
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target brannoch make_sample_data
# The pictures, fonts, layout and splash movie of data/ are drawn by the
# project's own tool rather than kept in the repository.
build/make_sample_data data
cd data
exec ../build/brannoch "${@:-window}"
