#!/usr/bin/env bash
# Installs what is missing, builds the game and the sample-data tool (the
# tests and benchmarks are built by tools/test.sh) and runs the game in data/.
# A second start with nothing changed goes straight to the game: CMake runs
# only for a new build folder (Ninja reruns it when a CMakeLists.txt changes)
# and the data are written again only when the tool or the mission sources
# are newer than them.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
brannoch_install_deps
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build build -j "$(nproc)" --target brannoch make_sample_data
# The pictures, fonts, layout and splash movie of data/ are drawn by the
# project's own tool rather than kept in the repository.
stamp=data/.sample_data_written
if [ ! -f "$stamp" ] || [ build/make_sample_data -nt "$stamp" ] ||
  [ -n "$(find tools/missions -newer "$stamp" -print -quit)" ]; then
  rm -f "$stamp"
  build/make_sample_data data
  touch "$stamp"
fi
cd data
exec ../build/brannoch "${@:-window}"
