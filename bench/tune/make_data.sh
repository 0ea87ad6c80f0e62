#!/bin/sh
# Makes the tuner's positions anew: orvane Full plays itself at about 4000
# nodes a move from random openings of 8 or 9 plies (bench_tune play, one
# fresh engine a game), and the quiet positions of every game are kept
# with its result, xz-compressed in bench/data/tune-play.epd.xz.  The games
# follow from the seed and their numbers alone, so the same build gives the
# same file whatever PROCS is; they are played in chunks so that an
# interrupted run keeps what it finished (in /tmp/tune-play.*).
#   bench/tune/make_data.sh [BUILD-DIR [GAMES [PROCS [NODES [FIRST [OUT]]]]]]
# plays games FIRST .. FIRST+GAMES-1 of seed 1 into OUT (a file name in
# bench/data, tune-play.epd.xz by default).
# The file holds games 0 .. 18999 (901100 positions, about 40 minutes on
# five processes); its first 5000 games were played before the scores
# were written, so their lines have the result alone.  The older positions
# of bench/data/tune.epd.xz came from 1212 games at 1 s + 0.01 s through
# bench_match (orvane Full against itself).  The weights of
# bench/data/tune-fit.txt were first fitted to both, from the hand-set
# ones, so:
#   xz -dc bench/data/tune.epd.xz bench/data/tune-play.epd.xz |
#     build/bench/bench_tune fit -params tests/engine/chess/eval_handset.txt -lambda 0.5 \
#       -iterations 300 -rate 0.5 -min-count 500 -l2 1e-7 \
#       -monotone mobMg,mobEg,passedMg,passedEg,passedKing,passedFree,pstEg -out /tmp/weights.txt -
# bench/data/tune-play2.epd.xz holds games 19000 .. 38999 at about 6000
# nodes a move (1009229 positions, about 35 minutes on four processes),
# played by the engine of those first fitted weights:
#   bench/tune/make_data.sh build 20000 4 6000 19000 tune-play2.epd.xz
# The weights of bench/data/tune-fit.txt now are fitted to all three, from
# those first ones (the file as of commit bc9f896), with the king danger
# table as a curve:
#   git show bc9f896:bench/data/tune-fit.txt > /tmp/first-fit.txt
#   xz -dc bench/data/tune.epd.xz bench/data/tune-play.epd.xz bench/data/tune-play2.epd.xz |
#     build/bench/bench_tune fit -params /tmp/first-fit.txt -lambda 0.5 \
#       -iterations 400 -rate 0.5 -min-count 500 -l2 1e-7 -curve kingDanger \
#       -monotone mobMg,mobEg,passedMg,passedEg,passedKing,passedFree,pstEg -out /tmp/weights.txt -
# The weights of bench/data/tune-fit.txt now add the terms of the pawns'
# shape, the pieces' standing and the safe checks, fitted from 0 with all
# the others from the file as of commit ec6e7fd, the same way:
#   git show ec6e7fd:bench/data/tune-fit.txt > /tmp/second-fit.txt
#   tail -n 22 tests/engine/chess/eval_handset.txt >> /tmp/second-fit.txt  # the new ones at 0
#   xz -dc bench/data/tune.epd.xz bench/data/tune-play.epd.xz bench/data/tune-play2.epd.xz |
#     build/bench/bench_tune fit -params /tmp/second-fit.txt -lambda 0.5 \
#       -iterations 400 -rate 0.5 -min-count 500 -l2 1e-7 -curve kingDanger \
#       -monotone mobMg,mobEg,passedMg,passedEg,passedKing,passedFree,pstEg -out /tmp/weights.txt -
# The pull toward the starting weights (-l2) once held every weight seen in
# few positions near its start; counted per position that shows a weight,
# it lets them move.  The weights of bench/data/tune-fit.txt were then
# those of commit 5578c0a refitted so, the same way, with the terms added since
# (passers, pushes, x-rays, the king's flank, contested squares) held at 0:
#   git show 5578c0a:bench/data/tune-fit.txt > /tmp/third-fit.txt
#   xz -dc bench/data/tune.epd.xz bench/data/tune-play.epd.xz bench/data/tune-play2.epd.xz |
#     build/bench/bench_tune fit -params /tmp/third-fit.txt -lambda 0.5 \
#       -iterations 400 -rate 0.5 -min-count 500 -l2 1e-7 -curve kingDanger \
#       -freeze passedBlockedMg,passedBlockedEg,passedProtectedMg,passedProtectedEg,passedConnectedMg,passedConnectedEg,passedOwnKingEg,passedEnemyKingEg,threatPushMg,threatPushEg,queenXrayMg,queenXrayEg,kingFlank,kingWeak,restrictedMg,restrictedEg \
#       -monotone mobMg,mobEg,passedMg,passedEg,passedKing,passedFree,pstEg -out /tmp/weights.txt -
# Those terms were then fitted from 0 with all the others from that file
# (as of commit 46eb568), the same way without the -freeze list:
#   git show 46eb568:bench/data/tune-fit.txt > /tmp/fourth-fit.txt
#   xz -dc bench/data/tune.epd.xz bench/data/tune-play.epd.xz bench/data/tune-play2.epd.xz |
#     build/bench/bench_tune fit -params /tmp/fourth-fit.txt -lambda 0.5 \
#       -iterations 400 -rate 0.5 -min-count 500 -l2 1e-7 -curve kingDanger \
#       -monotone mobMg,mobEg,passedMg,passedEg,passedKing,passedFree,pstEg -out /tmp/weights.txt -
# bench/data/tune-sf.epd.xz holds the lines of tune.epd.xz and
# tune-play2.epd.xz (1081128) with stockfish's score (Debian's 15.1, one
# thread, 4 MB hash, depth 7) beside theirs, about 25 minutes on three
# processes; a stopped run goes on where it stopped when started again:
#   xz -dc bench/data/tune.epd.xz bench/data/tune-play2.epd.xz |
#     build/bench/bench_tune label -depth 7 -procs 3 -hash 4 -engine /usr/games/stockfish \
#       - /tmp/tune-sf.epd
#   xz -9 -T1 -c /tmp/tune-sf.epd > bench/data/tune-sf.epd.xz
# The weights of bench/data/tune-fit.txt now are those of that file as of
# commit 36a5bb2 fitted to those lines, the
# targets half the result and half stockfish's score at the scale its
# scores fit the results with (-label sf):
#   git show 36a5bb2:bench/data/tune-fit.txt > /tmp/fifth-fit.txt
#   xz -dc bench/data/tune-sf.epd.xz |
#     build/bench/bench_tune fit -params /tmp/fifth-fit.txt -label sf -lambda 0.5 \
#       -iterations 400 -rate 0.5 -min-count 500 -l2 1e-7 -curve kingDanger \
#       -monotone mobMg,mobEg,passedMg,passedEg,passedKing,passedFree,pstEg -out /tmp/weights.txt -
# (with -lambda 0 and 0.25 the held-out loss on the results alone came out
# worse: 0.549018 and 0.547555 against 0.546810; at 0.75 no iteration
# bettered the start).
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
games=${2:-19000}
procs=${3:-4}
nodes=${4:-4000}
from=${5:-0}
name=${6:-tune-play.epd.xz}
case "$name" in */* | "" | .*) echo "make_data.sh: OUT is a plain file name" >&2; exit 2 ;; esac
chunk=2000
out=$(mktemp -d /tmp/tune-play.XXXXXX)
# A copy, so a rebuild while the games run changes nothing.
cp "$build/orvane" "$out/orvane"
first=$from
last=$((from + games))
while [ "$first" -lt "$last" ]; do
  n=$((last - first < chunk ? last - first : chunk))
  "$build/bench/bench_tune" play -games "$n" -first "$first" -nodes "$nodes" -procs "$procs" \
    -seed 1 -engine "$out/orvane" "$out/part.tmp"
  cat "$out/part.tmp" >> "$out/tune.epd"
  first=$((first + n))
done
xz -9 -T1 -c "$out/tune.epd" > "$root/bench/data/$name"
rm -rf "$out"
echo "positions in $root/bench/data/$name"
