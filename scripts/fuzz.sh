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
# processor, at most all of them).
jobs=${FUZZ_JOBS:-$(nproc)}
status=0
running=0
for t in "${targets[@]}"; do
  if [ ! -x "$build/fuzz/fuzz_$t" ]; then
    echo "fuzz $t: no such target" >&2
    status=1
    continue
  fi
  if [ "$running" -ge "$jobs" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
  run_target "$t" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
for t in "${targets[@]}"; do
  [ -f "$build/logs/$t.log.result" ] && cat "$build/logs/$t.log.result" && rm -f "$build/logs/$t.log.result"
done
exit $status
