#!/usr/bin/env bash
# Installs what is missing, builds the game and runs it in data/.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
brannoch_install_deps
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
# The pictures, fonts, layout and splash movie of data/ are drawn by the
# project's own tool rather than kept in the repository.
build/make_sample_data data
cd data
exec ../build/brannoch "${@:-window}"
