#!/usr/bin/env bash
# Long use of the real viewer under a virtual X server (tests/app/soak.sh): builds build/ (see
# setup.sh), then drags, moves every slider, flips every switch and changes models for MINUTES,
# sampling memory, descriptors, threads, processor time and frames once a second.
# Usage: scripts/soak.sh MINUTES     (may be a fraction)
# Samples, summary and screenshots go to build/soak-<date>/; the summary line is printed last.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
[[ $# -eq 1 ]] || { sed -n '2,7p' "$0" >&2; exit 2; }
seconds=$(awk -v m="$1" 'BEGIN { s = int(m * 60 + 0.5); print s < 10 ? 10 : s }')
"$top/scripts/setup.sh" "$top/build" >/dev/null
build=$top/build
exec bash "$top/tests/app/soak.sh" "$build/program/duomira" "$build/tests/app/x11_close_window" \
  "$build/tests/app/x11_frame_counter" "$build/soak-$(date +%Y%m%d-%H%M%S)" "$seconds"
