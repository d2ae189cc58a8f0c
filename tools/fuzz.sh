#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/<folder>_<name>.cpp, one program
# fuzz_<name> each) with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, unoptimised for a quick build, and runs each
# over its seed corpus and some inputs more: proof that every target links
# and runs. New inputs go to a scratch folder; the seed corpora stay as they
# are. A finding's input is kept in the build folder's fuzz-findings/.
#
#   tools/fuzz.sh [build-folder] [runs past the corpus]
#
# For a long run of one target, from the build folder:
#   fuzz/fuzz_<name> -max_len=65536 -max_total_time=300 new-inputs/ ../fuzz/corpus/<name>
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
runs=${2:-300}
started=$SECONDS
mkdir -p "$build"
cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=None -DCMAKE_C_FLAGS=-O0 -DCMAKE_CXX_FLAGS=-O0 \
  -DBRANNOCH_FUZZ=ON -DBRANNOCH_SHARED_LIBS=ON -DBRANNOCH_BENCH=OFF > "$build/configure.log"
cmake --build "$build" -j "$(nproc)" --target fuzzers
built=$SECONDS

export BRANNOCH_HEADLESS=1
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
findings="$build/fuzz-findings"
mkdir -p "$findings"
total=0
bad=()
for source in fuzz/*_*.cpp; do
  name=$(basename "$source" .cpp)
  corpus="fuzz/corpus/$name"
  seeds=$(find "$corpus" -type f | wc -l)
  mkdir -p "$scratch/$name"
  total=$((total + 1))
  if ! (cd "$scratch" && "$OLDPWD/$build/fuzz/fuzz_$name" -runs=$((seeds + runs)) -max_len=4096 -timeout=30 \
          -max_total_time=60 -artifact_prefix="$OLDPWD/$findings/$name-" "$scratch/$name" "$OLDPWD/$corpus") \
       > "$scratch/$name.log" 2>&1; then
    bad+=("$name")
    echo "== fuzz_$name failed:"
    tail -n 40 "$scratch/$name.log"
  fi
done
echo "Fuzz targets: $((total - ${#bad[@]})) of $total ran clean" \
  "(build $((built - started)) s, runs $((SECONDS - built)) s)"
[ ${#bad[@]} -eq 0 ]
