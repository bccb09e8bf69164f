#!/usr/bin/env bash
# The window with a big model: a bumpy sphere of about 4 million triangles (an OBJ written here,
# imported once through the program's own cache) shown in the real program under Xvfb.
# Measures, with frames counted from outside as tests/app/soak.sh counts them (x11_frame_counter):
#   - frames a second with the model still (full detail), during the soak's drag (8 directions,
#     6 steps of 7 pixels 20 ms apart, repeated), during one long stroke (300 steps 10 ms apart),
#     and in the second after them;
#   - the processor time the still window takes (a still mesh is drawn once, then rests);
#   - the program's resident size with the model on show, per triangle;
#   - the snapshot tool's whole process on the same OBJ with the cache warm (a hit: the OBJ is
#     hashed, the mesh file read, one frame drawn), beside the same tool on the cached mesh file
#     itself (no hash) and sha256sum of the OBJ.
# Usage: bench/window_motion.sh <duomira> <x11_frame_counter> <out dir> [rings, default 1415]
set -euo pipefail

source "$(dirname "$0")/../tests/support/xvfb_session.sh" 1152x864x24 "$3" "$0" "$@"
duomira=$1 frame_counter=$2 out=$3 rings=${4:-1415}
snapshot=$(dirname "$duomira")/duomira-snapshot
counter_pid=
cleanup() {
  local p
  for p in "$counter_pid" "$pid"; do [[ -n $p ]] && { kill "$p" 2>/dev/null || true; }; done
  return 0
}
trap cleanup EXIT

obj=$out/bumpy.obj
if [[ ! -s $obj ]]; then
  python3 - "$obj" "$rings" <<'PY'
import math, sys
path, n = sys.argv[1], int(sys.argv[2])
m = n  # segments round each ring
with open(path, "w", buffering=1 << 24) as f:
    w = f.write
    w("v 0 0 1\n")
    for i in range(1, n):
        t = math.pi * i / n
        for j in range(m):
            p = 2 * math.pi * j / m
            r = 1 + 0.05 * math.sin(7 * t) * math.cos(9 * p)
            w("v %.6f %.6f %.6f\n" % (r * math.sin(t) * math.cos(p), r * math.sin(t) * math.sin(p), r * math.cos(t)))
    w("v 0 0 -1\n")
    last = 2 + (n - 1) * m - 1
    ring = lambda i, j: 2 + (i - 1) * m + j % m  # 1-based OBJ index of ring i (1..n-1), segment j
    for j in range(m):
        w("f 1 %d %d\n" % (ring(1, j), ring(1, j + 1)))
    for i in range(1, n - 1):
        for j in range(m):
            a, b, c, d = ring(i, j), ring(i, j + 1), ring(i + 1, j + 1), ring(i + 1, j)
            w("f %d %d %d\nf %d %d %d\n" % (a, d, c, a, c, b))
    for j in range(m):
        w("f %d %d %d\n" % (last, ring(n - 1, j + 1), ring(n - 1, j)))
PY
fi
triangles=$((2 * rings * (rings - 1)))
echo "model: $obj, $triangles triangles, $(stat -c %s "$obj") bytes"

export XDG_CACHE_HOME=$out/cache
start=$(date +%s.%N)
launch_viewer "$duomira" "$obj"
picture=$(xwininfo -children -id "$wid" | awk '/673x281\+/ {print $1; exit}')
[[ -n $picture ]] || fail "no 673x281 child window for Picture1"
pinfo=$(xwininfo -id "$picture")
cx=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$pinfo")
cy=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$pinfo")
at() { echo $((cx + $1)) $((cy + $2)); }
# Loaded: the resident size has grown past 60 bytes a triangle and stopped growing.
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$pid/status"; }
loaded() {
  local a b
  a=$(rss_kb)
  ((a * 1024 > triangles * 60)) || return 1
  sleep 1
  b=$(rss_kb)
  ((b - a < 1024))
}
wait_for 600 loaded || fail "the model did not load"
echo "import and load: $(echo "$(date +%s.%N) - $start" | bc) s"
rss=$(rss_kb)
echo "resident: $((rss / 1024)) MiB, $(echo "scale=1; $rss * 1024 / $triangles" | bc) bytes a triangle"
# The same shaded flat (the model comes up lit, Gouraud): the Flat option, then Gouraud again.
settled() {
  local a b
  a=$(rss_kb)
  sleep 1
  b=$(rss_kb)
  ((b - a < 1024 && a - b < 1024))
}
# shellcheck disable=SC2046
xdotool mousemove $(at 360 400) click 1
sleep 1
wait_for 60 settled || fail "the flat frame did not settle"
rss=$(rss_kb)
echo "resident, shaded flat: $((rss / 1024)) MiB, $(echo "scale=1; $rss * 1024 / $triangles" | bc) bytes a triangle"
# shellcheck disable=SC2046
xdotool mousemove $(at 360 424) click 1
sleep 1

"$frame_counter" "$picture" "$out/frames" &
counter_pid=$!
sleep 1
frames() { cat "$out/frames" 2>/dev/null || echo 0; }
rate_over() {  # frames a second over the command that follows
  local f0 t0 f1 t1
  f0=$(frames) t0=$(date +%s.%N)
  "$@"
  f1=$(frames) t1=$(date +%s.%N)
  echo "scale=1; ($f1 - $f0) / ($t1 - $t0)" | bc
}
drag_everywhere() {
  local dx dy step
  for dx in -1 0 1; do
    for dy in -1 0 1; do
      ((dx == 0 && dy == 0)) && continue
      # shellcheck disable=SC2046
      xdotool mousemove $(at 336 140) mousedown 1
      for step in 1 2 3 4 5 6; do
        # shellcheck disable=SC2046
        xdotool mousemove $(at $((336 + dx * step * 7)) $((140 + dy * step * 7)))
        sleep 0.02
      done
      xdotool mouseup 1
    done
  done
}
drags() { local r; for r in 1 2 3 4 5; do drag_everywhere; done; }
# One long stroke: the button held for 300 steps of 2 pixels, 10 ms apart (a pointer reporting at
# 100 Hz), all from one xdotool process so that no process start widens the gaps.
stroke() {
  local step args=()
  for step in $(seq 1 300); do args+=(mousemove $(at $((236 + step % 100 * 2)) 140) sleep 0.01); done
  # shellcheck disable=SC2046
  xdotool mousemove $(at 236 140) mousedown 1 "${args[@]}" mouseup 1
}
cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }  # user and system, clock ticks
cpu_share_over() {  # cores the program kept busy over the command that follows
  local c0 t0 c1 t1
  c0=$(cpu_ticks) t0=$(date +%s.%N)
  "$@"
  c1=$(cpu_ticks) t1=$(date +%s.%N)
  echo "scale=2; ($c1 - $c0) / $(getconf CLK_TCK) / ($t1 - $t0)" | bc
}
echo "still (full detail): $(rate_over sleep 5) frames a second"
echo "still, processor time: $(cpu_share_over sleep 5) cores"
echo "the soak's drag: $(rate_over drags) frames a second"
echo "one long stroke: $(rate_over stroke) frames a second"
echo "the second after the drag: $(rate_over sleep 1) frames a second"
echo "still again: $(rate_over sleep 5) frames a second"
rss=$(rss_kb)  # with the levels the drags drew made
echo "resident after the drags: $((rss / 1024)) MiB, $(echo "scale=1; $rss * 1024 / $triangles" | bc) bytes a triangle"
kill "$counter_pid" "$pid" 2>/dev/null || true
counter_pid= pid=

mesh=$(find "$XDG_CACHE_HOME/duomira/imports" -name '*.dmesh' | head -1)
time_of() {
  local t0
  t0=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  echo "$(date +%s.%N) - $t0" | bc
}
for k in 1 2 3; do
  echo "round $k: snapshot of the OBJ, cache hit: $(time_of "$snapshot" "$obj" "$out/hit.png") s;" \
    "of the mesh file: $(time_of "$snapshot" "$mesh" "$out/mesh.png") s;" \
    "sha256sum of the OBJ: $(time_of sha256sum "$obj") s"
done
