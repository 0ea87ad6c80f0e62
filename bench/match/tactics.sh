#!/bin/sh
# The tactical suite at a fixed time per position for orvane's two styles
# and for Debian's stockfish, each through tramont's epd-test (three runs
# side by side, one processor each), then the positions Alpha solves and
# Full does not, with both answers.
#   bench/match/tactics.sh [BUILD-DIR [SECONDS [SUITE]]]
# REGEN=1 first makes the suite anew from 450 of stockfish's own games
# (bench_make_tactics: three parts of 150 games side by side, the games
# numbered from 0, 250 and 500) before running it. The running counts go to
# stderr as the runs go.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-1}
suite=${3:-$root/bench/data/tactics.epd}
stockfish=${STOCKFISH:-/usr/games/stockfish}
out=$(mktemp -d /tmp/tactics.XXXXXX)

if [ "${REGEN:-0}" = 1 ]; then
  for part in 0 1 2; do
    "$build/bench/bench_make_tactics" $((part * 250)) $((part * 250 + 150)) 18 > "$out/part$part.epd" &
  done
  wait
  # Games that meet in one position keep it once.
  cat "$out/part0.epd" "$out/part1.epd" "$out/part2.epd" | awk '!seen[$1 $2 $3 $4]++' > "$suite"
fi
suite=$(cd "$(dirname "$suite")" && pwd)/$(basename "$suite")

# One directory per engine: epd-test reads tramont.ini from where it runs.
run() {
  mkdir -p "$out/$1"
  printf '[Tramont]\nEngineDir = .\nEngineCommand = %s\nLog = false\n[Engine]\n%s\n' "$2" "$3" \
    > "$out/$1/tramont.ini"
  (cd "$out/$1" && "$build/tramont" epd-test -epd "$suite" -max-time "$seconds" > ../$1.out 2>&1)
}
total=$(grep -c . "$suite")
run alpha "$build/orvane" "Style = Alpha" &
pids=$!
run full "$build/orvane" "Style = Full" &
pids="$pids $!"
run stockfish "$stockfish" "" &
pids="$pids $!"

# Progress on stderr from epd-test's running counts: on a terminal one
# line rewritten every second, elsewhere a line per ten positions tested.
counts() {
  line="" tested=0
  for who in alpha full stockfish; do
    # epd-test: solved N of M (...)
    c=$(grep '^epd-test: solved ' "$out/$who.out" 2>/dev/null | tail -n 1 | cut -d' ' -f3,5)
    s=${c% *} t=${c#* }
    [ -n "$c" ] || { s=0; t=0; }
    line="$line  $who $t/$total solved $s"
    tested=$((tested + t))
  done
}
shown=0
while :; do
  alive=0
  for p in $pids; do kill -0 "$p" 2>/dev/null && alive=1; done
  counts
  if [ -t 2 ]; then
    printf '\rtactics:%s\033[K' "$line" >&2
  elif [ $((tested - shown)) -ge 10 ] || { [ "$alive" = 0 ] && [ "$tested" != "$shown" ]; }; then
    echo "tactics:$line" >&2
    shown=$tested
  fi
  [ "$alive" = 1 ] || break
  sleep 1
done
[ -t 2 ] && printf '\n' >&2
wait

for who in alpha full stockfish; do
  printf '%-9s %s of %s (solved/tested - mean depth, time, nodes)\n' "$who" "$(tail -n 1 "$out/$who.out")" "$total"
done
# Result lines: id, 1 or 0, running counts, "-", depth, time, nodes, score, line.
awk 'FNR == 1 { f++ } $2 ~ /^[01]$/ && $5 == "-" { r[f, $1] = $0; s[f, $1] = $2; ids[$1] = 1 }
     END { for (id in ids) if (s[1, id] == 1 && s[2, id] != 1) {
             lost++; print "lost by Full: " id; print "  alpha: " r[1, id]; print "  full:  " r[2, id] }
           printf "positions Alpha solves and Full does not: %d\n", lost + 0 }' \
  "$out/alpha.out" "$out/full.out"
echo "output in $out"
