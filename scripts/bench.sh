#!/usr/bin/env bash
# Builds and runs the benchmarks (they compare with Debian's stockfish,
# fairymax, gnuchess, phalanx, toga2, glaurung and pgn-extract), each with its own
# named settings:
#
#   scripts/bench.sh                          every benchmark, default settings
#   scripts/bench.sh search depth=8           one benchmark
#   scripts/bench.sh mpi depth=9 stockfish_depth=0 epd seconds=1
#   scripts/bench.sh --help                   the benchmarks and their settings
#
# Pictures, PGN and CSV files land in build/bench-out/<benchmark>.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
out=$build/bench-out

# name|program|setting=default ... (in the order the program reads them)
benches=(
  "search|bench_search|depth=7|stockfish_depth=14|exe=$build/orvane|earlier="
  "perft|bench_perft|nodes=200000000"
  "stop_latency|bench_stop_latency|samples=100|exe=$build/orvane"
  "mpi|bench_mpi_speedup|depth=9|stockfish_depth=16|out=$out/mpi"
  "book_probe|bench_book_probe"
  "make_book|bench_make_book|games=200000"
  "merge_book|bench_merge_book|entries=1000000"
  "epd|bench_epd|seconds=2"
  "latency|bench_latency"
  "match|bench_match|games=100|parallel=8|tc=10+0.1|pairings=|out=$out/match"
  "tactics|tactics.sh|seconds=1|suite=$root/bench/data/tactics.epd"
)
declare -A meaning=(
  [search.depth]="orvane's search depth" [search.stockfish_depth]="stockfish's depth, 0 leaves it out"
  [search.exe]="the orvane to time" [search.earlier]="an earlier orvane to compare with (default none)"
  [perft.nodes]="node budget of the perft runs" [stop_latency.samples]="stops to time"
  [stop_latency.exe]="the orvane to time"
  [mpi.depth]="orvane-mpi's search depth" [mpi.stockfish_depth]="stockfish's depth, 0 leaves it out"
  [mpi.out]="folder of speedup.csv and speedup.png" [make_book.games]="games in the generated PGN file"
  [merge_book.entries]="entries per book" [epd.seconds]="seconds per position"
  [match.games]="games per pairing" [match.parallel]="games at a time" [match.tc]="time control, SECONDS+INC"
  [match.pairings]="comma-separated, e.g. full-sf,full-alpha (default all five:"
  [match.pairings]+=" full-fairymax,full-sf,full-alpha,alpha-fairymax,alpha-sf; also sf10, gnuchess,"
  [match.pairings]+=" phalanx, toga2, glaurung and mpiN for orvane-mpi with N participants)"
  [match.out]="folder of games.pgn and results.csv"
  [tactics.seconds]="seconds per position" [tactics.suite]="the EPD suite"
)

usage() {
  echo "usage: scripts/bench.sh [BENCHMARK [SETTING=VALUE...]]..."
  echo "Without a benchmark every one runs. The benchmarks and their settings (default):"
  for b in "${benches[@]}"; do
    IFS='|' read -r -a f <<<"$b"
    echo "  ${f[0]}"
    for s in "${f[@]:2}"; do
      local key=${s%%=*} def=${s#*=}
      if [ -n "$def" ]; then
        printf '      %-16s %s (default %s)\n' "$key" "${meaning[${f[0]}.$key]:-}" "$def"
      else
        printf '      %-16s %s\n' "$key" "${meaning[${f[0]}.$key]:-}"
      fi
    done
  done
  echo "make_tactics (bench_make_tactics FIRST END [DEPTH]) makes the tactical suite; see bench/match/tactics.sh."
}

find_bench() {
  for b in "${benches[@]}"; do
    [ "${b%%|*}" = "$1" ] && { echo "$b"; return 0; }
  done
  return 1
}

# The command line of one benchmark from its settings.
declare -A given
run_one() {
  local entry=$1 name prog
  IFS='|' read -r -a f <<<"$entry"
  name=${f[0]}
  prog=${f[1]}
  local values=() last=-1 i=0
  for s in "${f[@]:2}"; do
    local key=${s%%=*} v=${s#*=}
    if [ -n "${given[$key]+x}" ]; then v=${given[$key]}; last=$i; fi
    [ -n "$v" ] && last=$i
    values+=("$v")
    i=$((i + 1))
  done
  local args=()
  case $name in
    match)
      mkdir -p "${values[4]}"
      args=("${values[0]}" "${values[1]}" -tc "${values[2]}" -out "${values[4]}")
      [ -n "${values[3]}" ] && IFS=',' read -r -a p <<<"${values[3]}" && args+=("${p[@]}")
      ;;
    tactics)
      echo "== $name"
      "$root/bench/match/tactics.sh" "$build" "${values[0]}" "${values[1]}" || echo "$name failed"
      return
      ;;
    *)
      # Positional: every setting up to the last one that has a value.
      for ((i = 0; i <= last; i++)); do args+=("${values[$i]}"); done
      ;;
  esac
  [ "$name" = mpi ] && mkdir -p "${values[2]}"
  echo "== $name ($prog${args[*]:+ ${args[*]}})"
  if [ ! -x "$build/bench/$prog" ]; then
    echo "$name: $build/bench/$prog was not built (needs libbenchmark-dev or MPI?)"
    return
  fi
  (cd "$out" && "$build/bench/$prog" "${args[@]}") || echo "$name failed"
}

# Settings follow the name of their benchmark.
runs=()
declare -A settings
current=""
for a in "$@"; do
  case $a in
    -h|--help) usage; exit 0;;
    *=*)
      if [ -z "$current" ]; then echo "bench.sh: setting '$a' before any benchmark name" >&2; echo "scripts/bench.sh --help lists the benchmarks and their settings" >&2; exit 2; fi
      key=${a%%=*}
      entry=$(find_bench "$current")
      case "|${entry#*|*|}|" in
        *"|$key="*) settings[$current]+="$a"$'\n';;
        *) echo "bench.sh: $current has no setting '$key'" >&2; echo "scripts/bench.sh --help lists the benchmarks and their settings" >&2; exit 2;;
      esac
      ;;
    *)
      if ! find_bench "$a" >/dev/null; then echo "bench.sh: no benchmark '$a'" >&2; echo "scripts/bench.sh --help lists the benchmarks and their settings" >&2; exit 2; fi
      current=$a
      runs+=("$a")
      ;;
  esac
done
if [ ${#runs[@]} -eq 0 ]; then
  for b in "${benches[@]}"; do runs+=("${b%%|*}"); done
fi

"$root/scripts/deps.sh" cmake make g++ libbenchmark-dev libopenmpi-dev openmpi-bin stockfish pgn-extract fairymax \
  gnuchess phalanx toga2 glaurung
# scripts/run.sh leaves BUILD_BENCH=OFF in the cache: ask for the benchmarks.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_BENCH=ON
cmake --build "$build" -j"$(nproc)"
mkdir -p "$out"
for r in "${runs[@]}"; do
  given=()
  while IFS= read -r kv; do
    [ -n "$kv" ] && given[${kv%%=*}]=${kv#*=}
  done <<<"${settings[$r]:-}"
  run_one "$(find_bench "$r")"
done
