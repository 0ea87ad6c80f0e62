#!/usr/bin/env bash
# Installs what the tests need, builds the normal and the sanitizer build,
# runs the whole suite in both, then each fuzz target for a few seconds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" cmake make g++ libgtest-dev libbenchmark-dev libopenmpi-dev openmpi-bin stockfish pgn-extract xboard xvfb xauth \
  clang libclang-rt-14-dev
jobs=$(nproc)
status=0
for build in build build-asan; do
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
  [ "$build" = build-asan ] && flags=(-DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DBUILD_BENCH=OFF)
  cmake -S "$root" -B "$root/$build" "${flags[@]}"
  cmake --build "$root/$build" -j"$jobs"
  echo "== tests in $build"
  (cd "$root/$build" && ctest --output-on-failure -j"$jobs" </dev/null) || status=1
done
# A parser regression fails here: each fuzz target runs briefly (ASan+UBSan).
echo "== fuzz targets, 3 s each"
FUZZ_SEEDS_ONLY=1 "$root/scripts/fuzz.sh" 3 || status=1
exit $status
