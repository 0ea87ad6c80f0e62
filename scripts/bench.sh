#!/usr/bin/env bash
# Builds and runs every benchmark (they compare with Debian's stockfish, fairymax and
# pgn-extract where those are installed).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" cmake make g++ libbenchmark-dev libopenmpi-dev openmpi-bin stockfish pgn-extract fairymax
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build" -j"$(nproc)"
for b in "$root"/build/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@" || echo "$(basename "$b") failed"
done
