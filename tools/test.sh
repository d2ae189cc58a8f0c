#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite,
# then runs the renderer, platform, toolkit, game and world tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
brannoch_install_deps
jobs=$(nproc)
cmake -S . -B build-ci -G Ninja -DCMAKE_BUILD_TYPE=CI
cmake --build build-ci -j "$jobs"
ctest --test-dir build-ci --output-on-failure -j "$jobs"

cmake -S . -B build-ci-asan -G Ninja -DCMAKE_BUILD_TYPE=CI -DBRANNOCH_ASAN=ON -DBRANNOCH_BENCH=OFF
cmake --build build-ci-asan -j "$jobs" --target renderer_tests platform_tests ui_tests game_tests world_tests
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ctest --test-dir build-ci-asan --output-on-failure -j "$jobs" -L '^(renderer|platform|ui|game|world)$'
