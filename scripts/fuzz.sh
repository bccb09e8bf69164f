#!/usr/bin/env bash
# Runs one libFuzzer harness (or all of them side by side) for a while.
# Usage: scripts/fuzz.sh HARNESS|all MINUTES      e.g. scripts/fuzz.sh model_file 60
#   HARNESS   a fuzz/fuzz_<name>.cpp: model_file, texture, decimal_number, ...
#   MINUTES   may be a fraction (0.34 is about 20 seconds)
# Builds the harnesses with clang into build-fuzz/ (FUZZ_BUILD overrides), then fuzzes from the
# committed seeds in fuzz/corpus/<name>/, the shipped data and test fixtures, plus what earlier runs kept in build-fuzz/corpus/<name>/.
# A finding is written to build-fuzz/findings/<name>/ and ends the run with a failing status;
# the log is build-fuzz/logs/<name>-<date>.log and its last lines give executions per second and the
# coverage reached (cov: edges, ft: features). FUZZ_KEEP_GOING=1 (for long runs) keeps fuzzing
# after a finding, in libFuzzer's fork mode, and reports every finding at the end. FUZZ_WORK
# names another folder for the corpora the run adds to and for its findings (the test script's
# short runs start from the seeds alone and keep apart from a long run going on beside them).
# FUZZ_SEED fixes libFuzzer's random seed (the test script's short runs use 1).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
[[ $# -eq 2 ]] || { sed -n '2,10p' "$0" >&2; exit 2; }
what=$1 minutes=$2
build=${FUZZ_BUILD:-$top/build-fuzz}
seconds=$(awk -v m="$minutes" 'BEGIN { s = int(m * 60 + 0.5); print s < 1 ? 1 : s }')

command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ is not installed" >&2; exit 2; }
if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DDUOMIRA_FUZZ=ON -DDUOMIRA_TESTS=OFF -DDUOMIRA_BENCHMARKS=OFF >/dev/null
fi
cmake --build "$build" --parallel "$(nproc)" >/dev/null

# Memory a single input may use before it counts as a finding, MB: the texture loader may read
# a 256 MiB file and hold a 4096 x 4096 image twice, nothing else comes near.
limits() {
  case $1 in
    texture) echo "-rss_limit_mb=2048 -malloc_limit_mb=640" ;;
    # The general-purpose reader may take a few hundred MB for a file it is given; the importer's
    # child process has 4 GiB of address space.
    import) echo "-rss_limit_mb=4096 -malloc_limit_mb=2048 -timeout=60" ;;
    *) echo "-rss_limit_mb=1024 -malloc_limit_mb=256" ;;
  esac
}

# Seeds that live elsewhere in the tree: the shipped models and textures, the test fixtures.
shipped_seeds() {
  case $1 in
    model_file) echo "$top/data/Models" ;;
    texture) echo "$top/data/Textures $top/tests/render/fixtures" ;;
  esac
}

run_one() {
  local name=$1 binary=$build/fuzz/fuzz_$1
  [[ -x $binary ]] || { echo "fuzz.sh: no harness named $name" >&2; return 2; }
  local work=${FUZZ_WORK:-$build/corpus}/$name findings=${FUZZ_WORK:-$build}/findings/$name
  local log=$build/logs/$name-$(date +%Y%m%d-%H%M%S).log
  mkdir -p "$work" "$findings" "$build/logs"
  local stamp=$build/logs/.start-$name.$$
  touch "$stamp"
  # The run uses its own copy, so that a rebuild during a long run changes nothing under it.
  local copy=$build/running/fuzz_$name.$$
  mkdir -p "$build/running"
  cp "$binary" "$copy"
  local mode=()
  [[ ${FUZZ_KEEP_GOING:-0} == 1 ]] && mode=(-fork=1 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1)
  # FUZZ_SEED fixes libFuzzer's random seed, so that the short runs of the test script walk the
  # same inputs from the same seeds every time instead of a new path on each run.
  [[ -n ${FUZZ_SEED:-} ]] && mode+=(-seed="$FUZZ_SEED")
  local dict=()
  [[ -f $top/fuzz/dict/$name.dict ]] && dict=("-dict=$top/fuzz/dict/$name.dict")
  local status=0
  # The harnesses keep a scratch folder each for their process's life and never get to remove it
  # (libFuzzer ends them with exit), one per process in fork mode: they all go in one folder of
  # this run's, removed when it ends, on a memory file system where there is one.
  local shm=/dev/shm
  [[ -d $shm && -w $shm ]] || shm=${TMPDIR:-/tmp}
  local scratch
  scratch=$(mktemp -d "${DUOMIRA_FUZZ_TMP:-$shm}/duomira-fuzz-$name.XXXXXX")
  # shellcheck disable=SC2046
  DUOMIRA_FUZZ_TMP=$scratch ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$copy" -max_total_time="$seconds" -timeout=10 $(limits "$name") -print_final_stats=1 "${mode[@]}" \
    -artifact_prefix="$findings/" "${dict[@]}" "$work" "$top/fuzz/corpus/$name" $(shipped_seeds "$name") >"$log" 2>&1 || status=$?
  rm -f "$copy"
  rm -rf "$scratch"
  local found
  found=$(find "$findings" -type f -newer "$stamp" 2>/dev/null | wc -l)
  rm -f "$stamp"
  local last
  last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  local rate
  rate=$(awk '/stat::number_of_executed_units/ {n=$2} END {if (n) printf "%d runs", n}' "$log")
  if ((status != 0 || found != 0)); then
    echo "fuzz $name: FINDING after ${seconds}s (status $status), see $log and $findings/"
    grep -E 'ERROR|SUMMARY|harness check failed|Test unit written' "$log" | head -5
    return 1
  fi
  echo "fuzz $name: ${seconds}s, $rate, no findings, last: ${last:-none}"
}

if [[ $what == all ]]; then
  names=()
  for f in "$top"/fuzz/fuzz_*.cpp; do
    n=${f##*/fuzz_}
    names+=("${n%.cpp}")
  done
  pids=()
  for n in "${names[@]}"; do
    run_one "$n" &
    pids+=($!)
  done
  failed=0
  for p in "${pids[@]}"; do wait "$p" || failed=1; done
  exit $failed
fi
run_one "$what"
