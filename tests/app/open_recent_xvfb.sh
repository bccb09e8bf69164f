#!/usr/bin/env bash
# Application > Open Recent in the real duomira under a virtual X server, across two runs with a
# private settings folder (XDG_CONFIG_HOME):
#  - the first run opens two files from its command line; the second starts at its defaults
#    (nothing drawn), lists both, latest first, and reopens the older one from the menu;
#  - a listed file that is gone gets one message and leaves the list;
#  - Open Model... starts in the folder of the last file opened: a bare file name typed there opens.
# Usage: open_recent_xvfb.sh <duomira> <duomira-snapshot> <output dir> <the importer's fixtures>
set -euo pipefail

source "$(dirname "$0")/../support/xvfb_session.sh" 1152x864x24 "$3" "$0" "$@"
duomira=$1 snapshot=$2 out=$3 fixtures=$4
program_dir=$(dirname "$duomira")

trap '[[ -n $pid ]] && kill "$pid" 2>/dev/null; true' EXIT
rm -rf "$out/cache" "$out/snapshot-cache" "$out/models" "$out/defs" "$out/config"
export XDG_CONFIG_HOME=$out/config XDG_CACHE_HOME=$out/cache
models=$out/models defs=$out/defs
mkdir -p "$models" "$defs/Models" "$defs/Textures"
cp -r "$fixtures/Textures" "$fixtures/cube.mtl" "$models/"
cp "$fixtures/cube.obj" "$models/one.obj"
cp "$fixtures/bump.obj" "$models/three.obj"
cp "$program_dir/Models/Doughnut.def" "$defs/Models/Ring.def"
cp "$program_dir/Textures/Doughnut.png" "$defs/Textures/"
lit="--lighting gouraud --texture"  # a file of the user's comes up lit and textured
for name in one three; do
  XDG_CACHE_HOME=$out/snapshot-cache "$snapshot" $lit "$models/$name.obj" "$out/$name.png" || fail "no snapshot of $name"
done
"$snapshot" $lit "$defs/Models/Ring.def" "$out/ring.png" || fail "no snapshot of Ring.def"
convert -size 673x281 xc:black "$out/black.png"

recent_listed() { sed -n 's/^files=//p' "$XDG_CONFIG_HOME/duomira/duomira.conf"; }
# Application > Open Recent > entry N, from the keyboard: the access keys of the menu and submenu.
# The caller waits for what the choice brings (a message box may come up as the menus close).
choose_recent() {
  xdotool windowfocus --sync "$wid" key alt+a
  wait_for 10 popup_open || fail "Alt+A did not open the Application menu"
  xdotool key r
  wait_for 10 test "$(visible_windows)" -ge 4 || fail "R did not open Open Recent"
  xdotool key "$1"
}
stop_viewer() {
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
}

start_viewer "$duomira" "$models/one.obj" "$defs/Models/Ring.def"
wait_for 60 shows "$out/ring.png" || fail "the first run does not show the last file of its command line"
stop_viewer
[[ $(recent_listed) == *Ring.def*one.obj* ]] || fail "the settings do not list both files, latest first: $(recent_listed)"
echo "ok: the first run keeps the files it opened in \$XDG_CONFIG_HOME/duomira/duomira.conf"

start_viewer "$duomira"
shows "$out/black.png" || fail "the second run does not start at its defaults with nothing drawn"
choose_recent 2
wait_for 60 shows "$out/one.png" || fail "Open Recent > 2 did not open one.obj in the second run"
echo "ok: the second run starts at its defaults and reopens a file from Open Recent"

rm "$defs/Models/Ring.def"
choose_recent 2
wait_for 20 message_box_open || fail "no message for a recent file that is gone"
box=$(xdotool search --onlyvisible --name '^Duomira$' | grep -vx "$wid" | head -1)
xdotool windowfocus --sync "$box" key Return
wait_for 10 message_box_closed || fail "the message box did not close"
shows "$out/one.png" || fail "a recent file that is gone changed the picture"
[[ $(recent_listed) != *Ring.def* && $(recent_listed) == *one.obj* ]] ||
  fail "the file that is gone is still listed: $(recent_listed)"
echo "ok: a recent file that is gone is one message and leaves the list"

xdotool windowfocus --sync "$wid" key ctrl+o
wait_for 20 has_window "Open Model" || fail "Ctrl+O did not open the file dialog"
dialog=$(window_named "Open Model")
xdotool windowfocus --sync "$dialog" type three.obj
xdotool key Return
wait_for 60 shows "$out/three.png" || fail "a bare name typed in the dialog did not open three.obj from the last folder"
echo "ok: the file dialog starts in the folder of the last file opened"
stop_viewer
