#!/bin/sh
# Makes the tuner's positions anew: orvane Full plays itself at 1 s + 0.01 s
# through bench_match, and bench_tune extract keeps the quiet positions of
# every game with its result, xz-compressed in bench/data/tune.epd.xz.
# Games against a much weaker or stronger side (SF-GAMES against stockfish
# at Skill Level 3, none by default) tell more about the players than about
# the positions: the fit then learns orvane's habits as if they won games.
#   bench/tune/make_data.sh [BUILD-DIR [SELF-GAMES [SF-GAMES [PARALLEL]]]]
# The games are played by a copy of the build's orvane, so a rebuild while
# they run changes nothing.  The optional terms alone were fitted so
# (bench/data/tune-candidate.txt, after setting its few negative threat and
# outpost weights to 0):
#   frozen=$(sed -n '1,/^kingDanger/s/ .*//p' tests/engine/chess/eval_handset.txt | paste -sd,)
#   xz -dc bench/data/tune.epd.xz | build/bench/bench_tune fit -iterations 1000 -rate 0.5 \
#     -l2 2e-8 -monotone passedFree -freeze "$frozen" -out /tmp/weights.txt -
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
self=${2:-1200}
sf=${3:-0}
parallel=${4:-2}
out=$(mktemp -d /tmp/tune-data.XXXXXX)
cp "$build/orvane" "$out/orvane"
games="$out/self/games.pgn"
if [ "$sf" -gt 0 ]; then
  "$build/bench/bench_match" "$sf" 1 full-sf -engine "$out/orvane" -tc 1+0.01 -out "$out/sf" \
    > "$out/sf.log" &
  games="$games $out/sf/games.pgn"
fi
"$build/bench/bench_match" "$self" "$parallel" full-base -base "$out/orvane" -engine "$out/orvane" \
  -tc 1+0.01 -out "$out/self" > "$out/self.log"
wait
# shellcheck disable=SC2086
"$build/bench/bench_tune" extract -per-game 1000 "$out/tune.epd" $games
xz -9 -c "$out/tune.epd" > "$root/bench/data/tune.epd.xz"
rm -rf "$out"
echo "positions in $root/bench/data/tune.epd.xz"
