#!/usr/bin/env bash
# What the running window costs: CPU per second of the program and of the X server, with the
# Sphere shown, first with the free-running frame loop (the default), then with Application >
# Limit Frame Rate checked. Runs the real program under Xvfb, on the 1152-pixel screen the window
# is laid out for (a bare X server has no window manager to minimise it).
# Usage: bench/window_cpu.sh <duomira> [seconds per measurement, default 10]
# Prints one line per way: "<way>: duomira <cpu %> of a core, Xvfb <cpu %> of a core".
set -euo pipefail

out=$(mktemp -d)
source "$(dirname "$0")/../tests/support/xvfb_session.sh" 1152x864x24 "$out" "$0" "$@"
duomira=$1 seconds=${2:-10}

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
xvfb=$(pgrep -n Xvfb)

"$duomira" &
pid=$!
wait_for 30 has_window Duomira || fail "the main window did not appear"
xdotool windowfocus --sync "$(window_named Duomira)"
# Combo_Object: open, close, then Down twice: Cube, then Sphere.
xdotool mousemove 466 472 click 1
wait_for 10 popup_open || fail "Combo_Object did not open"
xdotool key Escape
wait_for 10 popup_closed || fail "the list did not close"
xdotool key Down Down
sleep 2  # the model loads and the loop settles

measure() {
  local p0 x0 p1 x1
  p0=$(ticks "$pid") x0=$(ticks "$xvfb")
  sleep "$seconds"
  p1=$(ticks "$pid") x1=$(ticks "$xvfb")
  echo "$1: duomira $(((p1 - p0) * 100 / (hz * seconds)))% of a core, Xvfb $(((x1 - x0) * 100 / (hz * seconds)))% of a core"
}

measure "free-running"
xdotool key --clearmodifiers alt+a l
sleep 1
measure "Limit Frame Rate"
kill "$pid"
