#!/usr/bin/env bash
# The small pictures of each stereo mode in docs/modes/, made by the snapshot tool from one view
# of the Doughnut. Usage: scripts/mode_pictures.sh <build-dir>
set -euo pipefail
build=${1:?usage: mode_pictures.sh <build-dir>}
snapshot=$build/program/duomira-snapshot
out=$(dirname "$0")/../docs/modes
mkdir -p "$out"
view=(--surface 336x140 --screen-width 576 --lighting gouraud --texture --rotate 0.4,0.6 Doughnut)

picture() {  # name, then the options that make it
  local name=$1
  shift
  "$snapshot" "$@" "${view[@]}" "$out/$name.png"
}
picture parallel-pair
for colours in dubois half-colour gray green-magenta; do
  picture "anaglyph-$colours" --format anaglyph --anaglyph "$colours"
done
for format in row-interlaced column-interlaced checkerboard half-sbs top-bottom left right wiggle; do
  picture "$format" --format "$format"
done
