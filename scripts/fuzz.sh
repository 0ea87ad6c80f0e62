#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan+UBSan) and runs each for the
# given number of seconds, starting from the seeds in fuzz/corpus/<target>:
#
#   scripts/fuzz.sh SECONDS [target...]
#
# New inputs collect in build-fuzz/corpus/<target> (with FUZZ_SEEDS_ONLY=1
# in a scratch folder instead, so a run starts from the seeds alone). A
# crash, leak or hang lands in build-fuzz/crashes/<target>/ and makes the
# script fail; rerun one with build-fuzz/fuzz/fuzz_<target> <file>
# (FUZZ_VERBOSE=1 shows the programs' output, FUZZ_LOG=file tramont's log).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]] || [ "$1" -lt 1 ]; then
  echo "usage: $0 SECONDS [target...]" >&2
  exit 2
fi
seconds=$1
shift
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
# The configure step reads the whole project, tests included (GoogleTest).
"$root/scripts/deps.sh" cmake make g++ clang libclang-rt-14-dev libgtest-dev
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUILD_FUZZ=ON -DBUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzzers

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for d in "$root"/fuzz/corpus/*/; do targets+=("$(basename "$d")"); done
fi
# The harnesses write each input to a scratch file: keep that in memory.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

scratch=""
if [ "${FUZZ_SEEDS_ONLY:-0}" = 1 ]; then
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
fi

# Runs one target; its verdict goes to the log's .result file.
run_target() {
  local t=$1 exe=$build/fuzz/fuzz_$1
  local work=${scratch:-$build/corpus}/$t log=$build/logs/$t.log
  mkdir -p "$work" "$build/crashes/$t" "$build/logs"
  # The words of a protocol or format, where a target has a list of them.
  local dict=()
  [ -f "$root/fuzz/dict/$t.dict" ] && dict=(-dict="$root/fuzz/dict/$t.dict")
  # stdin closed: a harness never reads the console.
  if "$exe" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -close_fd_mask=2 \
      -print_final_stats=1 -artifact_prefix="$build/crashes/$t/" \
      "$work" "$root/fuzz/corpus/$t" </dev/null >"$log" 2>&1; then
    local runs
    runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$log" | tail -1)
    echo "fuzz $t: ${runs:-?} runs in ${seconds} s, no crash" >"$log.result"
    return 0
  fi
  {
    echo "fuzz $t: FAILED (log $log)"
    tail -n 40 "$log"
    # The run hides the programs' error output; the finding shows it again.
    local finding
    finding=$(ls -t "$build/crashes/$t"/* 2>/dev/null | head -1 || true)
    if [ -n "$finding" ]; then
      echo "== replaying $finding"
      "$exe" "$finding" </dev/null 2>&1 | grep -v '^    #' | tail -n 15 || true
    fi
  } >"$log.result"
  return 1
}

# The targets run side by side, FUZZ_JOBS at a time (default: one per
# processor, at most all of them). Each verdict shows as its target ends;
# meanwhile a line says how far the run is (on a terminal one line kept
# up to date, elsewhere a line a minute).
jobs=${FUZZ_JOBS:-$(nproc)}
status=0
total=${#targets[@]}
finished=0
declare -A target_of=()
start=$(date +%s)
last_tick=$start
tty=0
[ -t 2 ] && tty=1

clear_line() { [ "$tty" = 1 ] && printf '\r\033[K' >&2 || true; }

tick() {
  local now
  now=$(date +%s)
  if [ "$tty" = 1 ]; then
    printf '\rfuzz: %d of %d targets done, %d running, %d s' "$finished" "$total" "${#target_of[@]}" \
      $((now - start)) >&2
  elif [ $((now - last_tick)) -ge 60 ]; then
    echo "fuzz: $finished of $total targets done, ${#target_of[@]} running, $((now - start)) s" >&2
    last_tick=$now
  fi
}

# Shows the verdict of every target that has ended.
reap() {
  local pid t
  for pid in "${!target_of[@]}"; do
    kill -0 "$pid" 2>/dev/null && continue
    t=${target_of[$pid]}
    wait "$pid" || status=1
    unset "target_of[$pid]"
    finished=$((finished + 1))
    clear_line
    printf '[%d/%d] ' "$finished" "$total"
    cat "$build/logs/$t.log.result" 2>/dev/null || echo "fuzz $t: no verdict"
    rm -f "$build/logs/$t.log.result"
  done
}

for t in "${targets[@]}"; do
  if [ ! -x "$build/fuzz/fuzz_$t" ]; then
    clear_line
    echo "fuzz $t: no such target" >&2
    status=1
    total=$((total - 1))
    continue
  fi
  while [ "${#target_of[@]}" -ge "$jobs" ]; do
    reap
    tick
    sleep 1
  done
  run_target "$t" &
  target_of[$!]=$t
done
while [ "${#target_of[@]}" -gt 0 ]; do
  reap
  [ "${#target_of[@]}" -gt 0 ] || break
  tick
  sleep 1
done
clear_line
exit $status
