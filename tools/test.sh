#!/usr/bin/env bash
# Installs what is missing, builds everything with the libraries under
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs the whole test
# suite, each test program whole in a few shards. The test sources compile as
# unity builds, eight to a unit: the names a test file keeps to itself must not
# clash with its neighbours' (build with -DBRANNOCH_UNITY_TESTS=ON to check).
# The libraries are shared, so the programs do not each carry a copy of the
# instrumented game: the build takes under 400 MB of disk instead of 5 GB.
# The fuzz targets are built with clang against the same libraries and each
# run briefly (tools/fuzz.sh --libraries).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
brannoch_install_deps
jobs=$(nproc)
# The libFuzzer targets run over their corpora below, which replays every
# seed under the sanitizers: the replay program is then left out
# (BRANNOCH_CI_FUZZ=0 skips the libFuzzer targets and keeps it).
fuzzing=${BRANNOCH_CI_FUZZ:-1}
replay=ON
[ "$fuzzing" = 0 ] || replay=OFF
cmake -S . -B build-ci -G Ninja -DCMAKE_BUILD_TYPE=CI -DBRANNOCH_ASAN=ON -DBRANNOCH_TEST_SHARDS=4 -DBRANNOCH_UNITY_TESTS=ON \
  -DBRANNOCH_SHARED_LIBS=ON -DBRANNOCH_FUZZ_REPLAY=$replay -DBRANNOCH_WERROR=ON
cmake --build build-ci -j "$jobs"
# Only the targets are compiled (with clang) and linked against the libraries
# just built, then each runs over its corpus and a few hundred inputs more.
# A failure there is reported after the tests.
fuzz=0
if [ "$fuzzing" != 0 ]; then
  bash tools/fuzz.sh --libraries build-ci || fuzz=$?
fi
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# The network play tests drive two or four copies of the game through their
# windows (tests/CMakeLists.txt registers them apart from the shards): one of
# them that fails runs once more, and the run says so by name. Any other
# failure, or one of these failing twice, fails the run.
retried_tests=(app_tests.LanOrders app_tests.LanPlay.GorgeRoadTwoCopies app_tests.LanPlay.RiverFourCopies
  app_tests.LanGuns app_tests.LanReport)
tests=0
ctest --test-dir build-ci --output-on-failure -j "$jobs" || tests=$?
if [ "$tests" -ne 0 ]; then
  failed=()
  [ -f build-ci/Testing/Temporary/LastTestsFailed.log ] &&
    mapfile -t failed < <(cut -d: -f2- build-ci/Testing/Temporary/LastTestsFailed.log)
  retry=()
  for name in "${failed[@]}"; do
    if printf '%s\n' "${retried_tests[@]}" | grep -qxF -- "$name"; then
      retry+=("$name")
    else
      echo "Failed, not retried: $name" >&2
      tests=-1
    fi
  done
  [ "$tests" -ne -1 ] && [ "${#retry[@]}" -gt 0 ] || exit 1
  pattern=$(printf '%s|' "${retry[@]}" | sed 's/\./\\./g; s/|$//')
  for name in "${retry[@]}"; do
    echo "RETRY: $name failed (see above) and runs once more."
  done
  if ! ctest --test-dir build-ci --output-on-failure -R "^($pattern)\$"; then
    echo "Failed twice: ${retry[*]}" >&2
    exit 1
  fi
  for name in "${retry[@]}"; do
    echo "PASSED ONLY ON ITS RETRY: $name (its first run failed, see above)."
  done
fi
[ "$fuzz" -eq 0 ] || { echo "The fuzz targets failed (see above)." >&2; exit "$fuzz"; }
