#!/usr/bin/env bash
# Rewrites the golden snapshots in tests/render/golden/ from golden/cases.txt with the built
# duomira-snapshot. Run after a change that is meant to alter what is drawn, look at the new
# images, and commit them:
#   tests/render/regenerate_golden.sh [build-dir]      (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
snapshot=$build/program/duomira-snapshot
[[ -x $snapshot ]] || { echo "no $snapshot: build the duomira-snapshot target first" >&2; exit 1; }
while IFS= read -r line; do
  [[ -z $line || $line == \#* ]] && continue
  name=${line%%:*}
  read -r -a options <<<"${line#*:}"
  "$snapshot" "${options[@]}" "$here/golden/$name.png"
  echo "golden/$name.png"
done <"$here/golden/cases.txt"
