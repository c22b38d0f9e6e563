#!/usr/bin/env bash
# Runs the fuzzers of a fuzz build folder, each for a given time, a few at a time and niced.
#   run-fuzzers.sh <fuzz build folder> <seconds per fuzzer> <fuzzers at a time> [target ...]
# An input that takes more than 120 s counts as a hang (the machine may be shared and loaded). An
# input slower than a second is kept as slow-unit-* and run again alone three times: when even
# its fastest run takes a second, it counts as a finding (size amplification: a small file that
# makes a reader work for long). The readers of XML and bank files get inputs of up to 300 KB,
# the others up to 64 KB, so that such files can be built at all.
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

# The targets whose inputs may grow to a few hundred KB.
large_inputs=" xmlrequest xmlresponse xmltext xmlschema schemaload invoice440 esrfile statement preparations editorschema "
slow_ms=1000

max_len_of() {
  case "$large_inputs" in
    *" $1 "*) echo "-max_len=300000 -len_control=20" ;;
    *) echo "-max_len=65536" ;;
  esac
}

run_one() {
  local t="$1"
  mkdir -p "$dir/corpus/$t" "$dir/findings/$t"
  # shellcheck disable=SC2046
  nice -n 10 "$bin/fuzz_$t" -max_total_time="$seconds" -timeout=120 -rss_limit_mb=3072 \
    $(max_len_of "$t") -report_slow_units=1 \
    -print_final_stats=1 -artifact_prefix="$dir/findings/$t/" "$dir/corpus/$t" \
    >"$dir/logs/$t.log" 2>&1
}

# The fastest of three runs of one input alone, in ms.
fastest_ms() {
  local t="$1" input="$2"
  nice -n 10 "$bin/fuzz_$t" "$input" "$input" "$input" 2>&1 | grep -o 'Executed .* in [0-9]* ms' \
    | grep -o '[0-9]* ms$' | grep -o '[0-9]*' | sort -n | head -1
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
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$dir/logs/$t.log" | grep -o '[0-9]*$' | tail -1)
  secs=$(grep -o 'Done [0-9]* runs in [0-9]* second' "$dir/logs/$t.log" | grep -o 'in [0-9]*' | grep -o '[0-9]*')
  # Crashes, time-outs and memory faults count; a slow input counts when it stays slow alone.
  crashes=$(find "$dir/findings/$t" -type f ! -name 'slow-unit-*' | wc -l)
  slow=0
  while IFS= read -r unit; do
    [ -n "$unit" ] || continue
    ms=$(fastest_ms "$t" "$unit")
    if [ -n "$ms" ] && [ "$ms" -ge "$slow_ms" ]; then
      slow=$((slow + 1))
      echo "$t: $(basename "$unit") takes $ms ms alone" >>"$dir/logs/$t.log"
    else
      mv "$unit" "$unit.noted"
    fi
  done < <(find "$dir/findings/$t" -type f -name 'slow-unit-*' ! -name '*.noted')
  crashes=$((crashes + slow))
  printf '%-16s %8s runs in %5s s, %d finding(s)\n' "$t" "${runs:-?}" "${secs:-?}" "$crashes"
  [ "$crashes" -gt 0 ] && found=1
done
exit "$found"
