#!/bin/sh
# Makes the tuner's positions anew: orvane Full plays itself and Debian's
# stockfish (Skill Level 3) at 1 s + 0.01 s through bench_match, and
# bench_tune extract keeps the quiet positions of every game with its result,
# xz-compressed in bench/data/tune.epd.xz.
#   bench/tune/make_data.sh [BUILD-DIR [SELF-GAMES [SF-GAMES [PARALLEL]]]]
# The games are played by a copy of the build's orvane, so a rebuild while
# they run changes nothing.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
self=${2:-2000}
sf=${3:-600}
parallel=${4:-2}
out=$(mktemp -d /tmp/tune-data.XXXXXX)
cp "$build/orvane" "$out/orvane"
"$build/bench/bench_match" "$self" "$parallel" full-base -base "$out/orvane" -engine "$out/orvane" \
  -tc 1+0.01 -out "$out/self" > "$out/self.log" &
"$build/bench/bench_match" "$sf" 1 full-sf -engine "$out/orvane" -tc 1+0.01 -out "$out/sf" \
  > "$out/sf.log"
wait
"$build/bench/bench_tune" extract -per-game 1000 "$out/tune.epd" "$out/self/games.pgn" \
  "$out/sf/games.pgn"
xz -9 -c "$out/tune.epd" > "$root/bench/data/tune.epd.xz"
rm -rf "$out"
echo "positions in $root/bench/data/tune.epd.xz"
