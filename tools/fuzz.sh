#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/<folder>_<name>.cpp, one program
# fuzz_<name> each) and runs each over its seed corpus and some inputs more:
# proof that every target links and runs. New inputs go to a scratch folder;
# the seed corpora stay as they are. A finding's input is kept in the build
# folder's fuzz-findings/.
#
#   tools/fuzz.sh [build-folder] [runs past the corpus]
#     configures a clang build with -DBRANNOCH_FUZZ=ON (the whole game under
#     AddressSanitizer, UndefinedBehaviorSanitizer and coverage, unoptimised
#     for a quick build) and builds the `fuzzers` target.
#   tools/fuzz.sh --libraries <sanitizer-build> [runs past the corpus]
#     builds only the targets, with clang, and links them against the game's
#     shared libraries of a gcc build made with -DBRANNOCH_ASAN=ON
#     -DBRANNOCH_SHARED_LIBS=ON (the test run's build-ci) and libFuzzer's
#     runtime: a minute's work instead of a second build of the game. A
#     warning fails the build, as in CI's build of the game. Only
#     the target itself is covered, so this proves that the targets link and
#     run; it does not search.
#
# For a long run of one target, from a folder of the first kind:
#   fuzz/fuzz_<name> -max_len=65536 -max_total_time=300 new-inputs/ ../fuzz/corpus/<name>
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${BRANNOCH_JOBS:-$(nproc)}
started=$SECONDS

if [ "${1:-}" = --libraries ]; then
  libraries=${2:?tools/fuzz.sh --libraries <sanitizer-build> [runs]}
  runs=${3:-300}
  for lib in game renderer core platform; do
    [ -f "$libraries/lib$lib.so" ] || { echo "$libraries/lib$lib.so is missing: build it with -DBRANNOCH_SHARED_LIBS=ON" >&2; exit 1; }
  done
  libraries=$(cd "$libraries" && pwd)
  build="$libraries/fuzz-link"
  mkdir -p "$build/fuzz"
  runtime="$(clang++ -print-runtime-dir)/libclang_rt.fuzzer-x86_64.a"
  export build libraries runtime
  # gcc links: its driver puts its own sanitizer runtimes first, as the
  # libraries need.
  printf '%s\n' fuzz/*_*.cpp | xargs -P "$jobs" -I{} bash -c '
    set -e
    name=$(basename {} .cpp)
    clang++ -std=c++20 -O0 -Wall -Wextra -Werror -fsanitize=fuzzer-no-link -I. -Ifuzz -c {} -o "$build/fuzz/$name.o"
    g++ -fuse-ld=lld -fsanitize=address,undefined "$build/fuzz/$name.o" "$runtime" -L"$libraries" -Wl,-rpath,"$libraries" \
      -lgame -lrenderer -lcore -lplatform -o "$build/fuzz/fuzz_$name"'
else
  build=${1:-build-fuzz}
  runs=${2:-300}
  mkdir -p "$build"
  cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=None -DCMAKE_C_FLAGS=-O0 -DCMAKE_CXX_FLAGS=-O0 \
    -DBRANNOCH_FUZZ=ON -DBRANNOCH_SHARED_LIBS=ON -DBRANNOCH_BENCH=OFF > "$build/configure.log"
  cmake --build "$build" -j "$jobs" --target fuzzers
fi
built=$SECONDS

export BRANNOCH_HEADLESS=1
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
findings="$(cd "$build" && pwd)/fuzz-findings"
mkdir -p "$findings"
export build findings scratch runs
# Each target starts in a scratch folder of its own (some change folder, so
# every path is absolute); the names of those that fail are collected.
printf '%s\n' fuzz/*_*.cpp | xargs -P "$jobs" -I{} bash -c '
  name=$(basename {} .cpp)
  corpus="$PWD/fuzz/corpus/$name"
  seeds=$(find "$corpus" -type f | wc -l)
  program="$(cd "$build" && pwd)/fuzz/fuzz_$name"
  mkdir -p "$scratch/$name/new"
  if ! (cd "$scratch/$name" && "$program" -runs=$((seeds + runs)) -max_len=4096 -timeout=30 \
          -max_total_time=60 -artifact_prefix="$findings/$name-" "$scratch/$name/new" "$corpus") \
       > "$scratch/$name.log" 2>&1; then
    echo "$name" >> "$scratch/failed"
  fi' || true
total=$(ls fuzz/*_*.cpp | wc -l)
failed=0
if [ -f "$scratch/failed" ]; then
  while read -r name; do
    failed=$((failed + 1))
    echo "== fuzz_$name failed:"
    tail -n 40 "$scratch/$name.log"
  done < "$scratch/failed"
fi
echo "Fuzz targets: $((total - failed)) of $total ran clean" \
  "(build $((built - started)) s, runs $((SECONDS - built)) s)"
[ "$failed" -eq 0 ]
