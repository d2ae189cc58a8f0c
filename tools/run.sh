#!/usr/bin/env bash
# Installs what is missing, builds the game and runs it in data/.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
brannoch_install_deps
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
if [ ! -x build/brannoch ]; then
  echo "The game program is not built yet: the foundation libraries and their tests are all there is."
  exit 0
fi
cd data
exec ../build/brannoch "${@:-window}"
