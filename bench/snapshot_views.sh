#!/usr/bin/env bash
# Pictures per second of duomira-snapshot: N views of the Sphere in one run (--turntable N)
# against N separate runs of one view each (--rotate 0,A with the same angles), whole-process
# timings by hyperfine, both measured in the same session. Quote the ratio of the two means.
# Usage: bench/snapshot_views.sh <build-dir> [N] [format]     e.g. taskset -c 13 bench/snapshot_views.sh build 36
set -euo pipefail
build=$(cd "${1:?build dir}" && pwd)
n=${2:-36}
format=${3:-pair}
snapshot=$build/program/duomira-snapshot
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The same angles the turntable uses, i * 2 pi / N, printed so that they read back as the same float.
angles=$(awk -v n="$n" 'BEGIN { for (i = 0; i < n; i++) printf "%.9g\n", i * 2 * 3.141592653589793 / n }')
separate="$work/separate.sh"
{
  echo "set -e"
  i=0
  for a in $angles; do
    echo "'$snapshot' --format $format --texture --lighting gouraud --rotate 0,$a Sphere '$work/one-$i.png'"
    i=$((i + 1))
  done
} >"$separate"

hyperfine --warmup 2 --runs 10 --export-markdown "$work/table.md" \
  -n "one run, $n views" "'$snapshot' --format $format --texture --lighting gouraud --turntable $n Sphere '$work/turn.png'" \
  -n "$n separate runs" "bash '$separate'"
cat "$work/table.md"
