#!/usr/bin/env bash
# Opening the user's own model in the real duomira under a virtual X server:
#  - started with an OBJ file on the command line (the importer's textured cube fixture), the
#    window imports it and Picture1 shows it, pixel for pixel what duomira-snapshot draws for the
#    same file, with its texture too once Show Texture is checked;
#  - the Object list has gained an entry after the four shipped ones: Up from it chooses
#    "Doughnut", and Down chooses the file's entry again, which opens it again;
#  - a file that cannot be imported gets a message box, and once that is dismissed the model
#    before it is still on screen and the program still runs.
# The screen is 1152 pixels wide (Screen_Factor 1, as the snapshot tool's default). The cache is
# a fresh folder of the output directory; screenshots land there too. No fixed sleeps: every
# step waits for what it expects, with a time limit.
# Usage: open_model_xvfb.sh <duomira> <duomira-snapshot> <output dir> <the importer's fixtures>
set -euo pipefail

source "$(dirname "$0")/../support/xvfb_session.sh" 1152x864x24 "$3" "$0" "$@"
duomira=$1 snapshot=$2 out=$3 model=$4/cube.obj

trap '[[ -n $pid ]] && kill "$pid" 2>/dev/null; true' EXIT
rm -rf "$out/cache" "$out/snapshot-cache" "$out/models"
mkdir -p "$out/models"

head -c 4096 /dev/urandom >"$out/models/garbage.obj"

# What Picture1 must show, drawn by the snapshot tool through its own, separate cache. A file of
# the user's comes up lit (Gouraud) and textured; the switches then stay so for every entry.
for texture in "" --texture; do
  XDG_CACHE_HOME=$out/snapshot-cache "$snapshot" --lighting gouraud $texture "$model" "$out/cube$texture.png" ||
    fail "duomira-snapshot could not draw the imported cube"
done
"$snapshot" --lighting gouraud --texture Doughnut "$out/doughnut.png" || fail "duomira-snapshot could not draw Doughnut"

export XDG_CACHE_HOME=$out/cache
start_viewer "$duomira" "$model"
wait_for 60 shows "$out/cube--texture.png" ||
  fail "Picture1 does not show the cube given on the command line, lit and textured"
[[ -d $out/cache/duomira/imports ]] || fail "the import was not cached under XDG_CACHE_HOME"
echo "ok: the file on the command line is imported and drawn as the snapshot draws it"

# Check_Texture (Frame2 at 320,288, the box at 24,56 inside it) takes the imported texture off and
# puts it on again.
xdotool mousemove $((px + 320 + 24 + 8)) $((py + 288 + 56 + 8)) click 1
wait_for 20 shows "$out/cube.png" || fail "Show Texture does not take the imported texture off"
xdotool mousemove $((px + 320 + 24 + 8)) $((py + 288 + 56 + 8)) click 1
wait_for 20 shows "$out/cube--texture.png" || fail "Show Texture does not paint the imported texture again"
echo "ok: the texture comes from the import"

choose_from_list Up Return
wait_for 20 shows "$out/doughnut.png" || fail "Up from the file's entry did not choose Doughnut"
choose_from_list Down Return
wait_for 20 shows "$out/cube--texture.png" || fail "Down from Doughnut did not choose the file's entry again"
echo "ok: the Object list has the file's entry right after Doughnut, and choosing it opens it again"
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=

start_viewer "$duomira" "$model" "$out/models/garbage.obj"
wait_for 60 message_box_open || fail "no message box for the file that cannot be imported"
import -window root "$out/message.png"
box=$(xdotool search --onlyvisible --name '^Duomira$' | grep -vx "$wid" | head -1)
xdotool windowfocus --sync "$box" key Return
wait_for 10 message_box_closed || fail "the message box did not close"
kill -0 "$pid" 2>/dev/null || fail "a file that cannot be imported ended the program"
wait_for 10 shows "$out/cube--texture.png" || fail "the model before the bad file is no longer on screen"
echo "ok: a file that cannot be imported is a message, and the cube stays on screen"
