#!/usr/bin/env bash
# Runs the fuzzers of a fuzz build folder, each for a given time, a few at a time and niced.
#   run-fuzzers.sh <fuzz build folder> <seconds per fuzzer> <fuzzers at a time> [target ...]
# An input that takes more than 120 s counts as a hang (the machine may be shared and loaded).
# Each fuzzer keeps its corpus in <folder>/corpus/<target> (seeded by the fuzzer itself when
# empty), its log in <folder>/logs/<target>.log and the inputs that crash it in
# <folder>/findings/<target>/. Exits non-zero when any fuzzer found something.
set -uo pipefail
dir="${1:-build/fuzz}"
seconds="${2:-60}"
parallel="${3:-4}"
shift 3 || true
bin="$dir/fuzzers"
if [ "$#" -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for f in "$bin"/fuzz_*; do targets+=("$(basename "$f" | sed 's/^fuzz_//')"); done
fi
export QT_QPA_PLATFORM=offscreen
# The scratch files of the targets (settings, databases) on a memory file system when there is one,
# in a folder of this run that goes when it ends (a fuzzer that stops on a finding leaves its own).
base_tmp=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && base_tmp=/dev/shm
TMPDIR="$(mktemp -d "$base_tmp/vesk-fuzz-run.XXXXXX")"
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
mkdir -p "$dir/logs"

run_one() {
  local t="$1"
  mkdir -p "$dir/corpus/$t" "$dir/findings/$t"
  nice -n 10 "$bin/fuzz_$t" -max_total_time="$seconds" -timeout=120 -rss_limit_mb=3072 \
    -print_final_stats=1 -artifact_prefix="$dir/findings/$t/" "$dir/corpus/$t" \
    >"$dir/logs/$t.log" 2>&1
}

running=0
for t in "${targets[@]}"; do
  [ -x "$bin/fuzz_$t" ] || { echo "no fuzzer $t in $bin"; exit 2; }
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

found=0
for t in "${targets[@]}"; do
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$dir/logs/$t.log" | grep -o '[0-9]*$')
  secs=$(grep -o 'Done [0-9]* runs in [0-9]* second' "$dir/logs/$t.log" | grep -o 'in [0-9]*' | grep -o '[0-9]*')
  # Slow inputs (slow-unit-*) are only noted; crashes, time-outs and memory faults count.
  crashes=$(find "$dir/findings/$t" -type f ! -name 'slow-unit-*' | wc -l)
  printf '%-16s %8s runs in %5s s, %d finding(s)\n' "$t" "${runs:-?}" "${secs:-?}" "$crashes"
  [ "$crashes" -gt 0 ] && found=1
done
exit "$found"
