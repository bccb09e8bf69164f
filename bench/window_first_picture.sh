#!/usr/bin/env bash
# The window's first picture of a big model whose cache entry the snapshot tool made (a user who
# made a picture of the file first, then opens it): the real program under Xvfb, started with the
# file on its command line on one core, timed from its start until Picture1 first shows the model
# as it finally shows it. Each program folder given is measured in turn, `runs` times, the
# folders alternating run by run so that a change in the machine's load touches them alike.
# The cache is made afresh by each folder's own snapshot tool before each run (untimed).
# Usage: bench/window_first_picture.sh <model file> <out dir> <core> <runs> <program dir>...
# Prints one line a run: "<program dir> <seconds>", then the median of each folder.
set -euo pipefail

model=$(realpath "$1") out=$(mkdir -p "$2" && realpath "$2") core=$3 runs=$4
shift 4
programs=("$@")
source "$(dirname "$0")/../tests/support/xvfb_session.sh" 1152x864x24 "$out" "$0" "$model" "$out" "$core" "$runs" "$@"

cleanup() { [[ -n ${pid:-} ]] && { kill "$pid" 2>/dev/null || true; }; return 0; }
trap cleanup EXIT

# Picture1's pixels, as a hash (ImageMagick's import: 20 to 40 ms a look, the timing's grain).
picture_hash() { import -silent -window "$picture" rgb:- 2>/dev/null | md5sum | cut -d' ' -f1; }

# Starts the window on the model with a cache the snapshot tool just filled; sets pid, picture
# and started (the time of the start).
start_window() {
  local dir=$1
  rm -rf "$out/cache"
  XDG_CACHE_HOME=$out/cache taskset -c "$core" "$dir/duomira-snapshot" "$model" "$out/pair.png"
  started=$(date +%s.%N)
  XDG_CACHE_HOME=$out/cache taskset -c "$core" "$dir/duomira" "$model" &
  pid=$!
  wait_for 30 has_window Duomira || fail "the main window did not appear"
  wid=$(window_named Duomira)
  picture=$(xwininfo -children -id "$wid" | awk '/673x281\+/ {print $1; exit}')
  [[ -n $picture ]] || fail "no 673x281 child window for Picture1"
}

stop_window() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=
}

# The picture each folder's window settles on, from a first run that is not timed.
declare -A reference
for dir in "${programs[@]}"; do
  start_window "$dir"
  sleep 8
  reference[$dir]=$(picture_hash)
  stop_window
done

declare -A times
for ((run = 0; run < runs; run++)); do
  for dir in "${programs[@]}"; do
    start_window "$dir"
    until [[ $(picture_hash) == "${reference[$dir]}" ]]; do :; done
    seconds=$(echo "$(date +%s.%N) - $started" | bc)
    echo "$dir $seconds"
    times[$dir]+="$seconds "
    stop_window
  done
done
for dir in "${programs[@]}"; do
  echo "median $dir $(tr ' ' '\n' <<<"${times[$dir]}" | grep . | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}')"
done
