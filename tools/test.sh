#!/usr/bin/env bash
# Installs what is missing, builds everything with the libraries under
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs the whole test
# suite, each test program whole in a few shards. The test sources compile as
# unity builds, eight to a unit: the names a test file keeps to itself must not
# clash with its neighbours' (build with -DBRANNOCH_UNITY_TESTS=ON to check).
# The libraries are shared, so the programs do not each carry a copy of the
# instrumented game: the build takes under 400 MB of disk instead of 5 GB.
# The fuzz targets are built with clang and run briefly (tools/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
brannoch_install_deps
jobs=$(nproc)
cmake -S . -B build-ci -G Ninja -DCMAKE_BUILD_TYPE=CI -DBRANNOCH_ASAN=ON -DBRANNOCH_TEST_SHARDS=4 -DBRANNOCH_UNITY_TESTS=ON \
  -DBRANNOCH_SHARED_LIBS=ON
cmake --build build-ci -j "$jobs"
# The libFuzzer targets need clang: a build of their own, each run briefly
# (BRANNOCH_CI_FUZZ=1 turns them on).
if [ "${BRANNOCH_CI_FUZZ:-0}" != 0 ]; then
  bash tools/fuzz.sh build-ci-fuzz
fi
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

ctest --test-dir build-ci --output-on-failure -j "$jobs"
