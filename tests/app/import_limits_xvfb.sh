#!/usr/bin/env bash
# The viewer while an import goes wrong, under a virtual X server: a copy of the program's
# directory whose duomira-import is the importer's test driver, with its short limits (2 s of wall
# time, 512 MiB of address space), either with a reader that loops or allocates without end on
# purpose, or with the real reader given a real file that makes it loop (a PLY file that fuzzing
# found) or ask for gigabytes (a PLY header declaring a billion vertices). The file given on the
# command line ends, within the limit and a margin, in the importer's one line "could not read
# FILE (REASON)" and one message box; once that is dismissed the window still answers (the About box
# opens and closes), the frame loop still runs, no importer is left running and nothing entered
# the import cache.
# Usage: import_limits_xvfb.sh <program dir> <import_driver> <x11_close_window> <output dir> MODE...
#   MODE: loop, allocate, real-loop, real-allocate (the allocating ones need the address space
#   limit, which builds with AddressSanitizer do not set)
set -euo pipefail

source "$(dirname "$0")/../support/xvfb_session.sh" 1152x864x24 "$4" "$0" "$@"
fixtures=$(cd "$(dirname "$0")/../import/fixtures" && pwd)
program=$1 driver=$2 close_window=$3 out=$4

trap '[[ -n $pid ]] && kill "$pid" 2>/dev/null; true' EXIT

cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
no_children() { [[ -z $(pgrep -P "$pid") ]]; }
# Windows titled "Duomira": the main window (674 wide), the progress dialog, a message box.
duomira_windows() { xdotool search --onlyvisible --name '^Duomira$' 2>/dev/null || true; }
main_window() {
  local w
  for w in $(duomira_windows); do
    [[ $(xwininfo -id "$w" | awk '/^  Width:/ {print $2}') == 674 ]] && echo "$w" && return 0
  done
  return 1
}
other_window() { duomira_windows | grep -vx "$wid" | head -1; }
has_other_window() { [[ -n $(other_window) ]]; }
no_other_window() { [[ -z $(other_window) ]]; }

# A copy of the program's directory whose importer is the driver with the given reader; what the
# importer says on stderr is kept in <out>/<mode>.stderr as well.
program_with_reader() {
  local mode=$1 reader=$2 dir=$out/program-$1
  rm -rf "$dir"
  mkdir -p "$dir"
  cp -r "$program/." "$dir/"
  rm -f "$dir/duomira-import"
  cat >"$dir/duomira-import" <<SCRIPT
#!/bin/sh
"$driver" $reader "\$@" 2>"$out/$mode.stderr"
status=\$?
cat "$out/$mode.stderr" >&2
exit \$status
SCRIPT
  chmod +x "$dir/duomira-import"
}

# check_bad_reader MODE READER INPUT REASON
check_bad_reader() {
  local mode=$1 reader=$2 input=$3 reason=$4
  program_with_reader "$mode" "$reader"
  rm -rf "$out/cache-$mode" "$out/$mode.stderr"
  local started=$SECONDS
  XDG_CACHE_HOME=$out/cache-$mode "$out/program-$mode/duomira" "$input" &
  pid=$!
  wait_for 30 main_window || fail "the main window did not appear"
  wid=$(main_window)
  wait_for 30 test -s "$out/$mode.stderr" || fail "the $mode reader was not stopped"
  local took=$((SECONDS - started))
  grep -qx "duomira-import: could not read $input ($reason)" "$out/$mode.stderr" ||
    fail "the importer said: $(cat "$out/$mode.stderr")"
  ((took <= 15)) || fail "the $mode reader was stopped only after ${took}s"
  wait_for 10 no_children || fail "an importer is still running after the $mode reader"
  wait_for 10 has_other_window || fail "no message box after the $mode reader"
  sleep 0.5 # the progress dialog may still be on its way out
  import -window root "$out/$mode-message.png"
  xdotool windowfocus --sync "$(other_window)" key Return
  wait_for 10 no_other_window || fail "the message box did not close"
  kill -0 "$pid" 2>/dev/null || fail "the $mode reader ended the viewer"
  local before after
  before=$(cpu_ticks)
  sleep 1
  after=$(cpu_ticks)
  ((after > before)) || fail "the frame loop stopped after the $mode reader"
  xdotool windowfocus --sync "$wid"
  xdotool key --clearmodifiers alt+h a
  wait_for 10 has_window "About Duomira" || fail "the window does not answer after the $mode reader"
  close_about || fail "the About box did not close"
  [[ -z $(find "$out/cache-$mode" -type f 2>/dev/null) ]] || fail "the $mode import left files in the cache"
  echo "ok: the $mode reader is stopped after ${took}s with \"$reason\"; the window answers"
  "$close_window" "$wid"
  wait_for 10 eval '! kill -0 "$pid" 2>/dev/null' || fail "the window did not close"
  wait "$pid" 2>/dev/null || true
  pid=
}

printf 'v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n' >"$out/triangle.obj"
printf 'ply\nformat binary_little_endian 1.0\nelement vertex 1000000000\nproperty float x\nproperty float y\nproperty float z\nend_header\n' >"$out/billion.ply"
head -c 65536 /dev/zero >>"$out/billion.ply"
shift 4
for mode in "$@"; do
  case $mode in
    loop) check_bad_reader loop loop "$out/triangle.obj" "the reader took too long" ;;
    allocate) check_bad_reader allocate allocate "$out/triangle.obj" "the model is too large: it needs more than the 256 MiB of memory the import may use on this machine" ;;
    real-loop) check_bad_reader real-loop real-quick "$fixtures/reader-loops.ply" "the reader took too long" ;;
    real-allocate) check_bad_reader real-allocate real "$out/billion.ply" "the model is too large: it needs more than the 256 MiB of memory the import may use on this machine" ;;
    *) fail "no reader mode $mode" ;;
  esac
done
