#!/usr/bin/env bash
# Reload on change in the real duomira under a virtual X server, as a user exporting from a
# modeller sees it:
#  - an OBJ opened from the command line, turned with the arrow keys, then saved again as another
#    model (by a rename over it, written first in two steps): Picture1 shows the new model with the
#    same turn, pixel for pixel what duomira-snapshot draws for that file with the same drags;
#  - its material edited: the picture follows the new colour;
#  - a bad save: one message box, the picture stays; a second bad save: no further message; a good
#    save after it is shown again, and so is a write in place into the file that rename put there.
# Usage: reload_xvfb.sh <duomira> <duomira-snapshot> <output dir> <the importer's fixtures>
set -euo pipefail

source "$(dirname "$0")/../support/xvfb_session.sh" 1152x864x24 "$3" "$0" "$@"
duomira=$1 snapshot=$2 out=$3 fixtures=$4

trap '[[ -n $pid ]] && kill "$pid" 2>/dev/null; true' EXIT
rm -rf "$out/cache" "$out/snapshot-cache" "$out/models" "$out/variants" "$out/config"
models=$out/models
mkdir -p "$models"

# The versions the file goes through, each in a folder of its own for the snapshot tool.
variant() {  # variant <name> <obj> [Kd]
  local dir=$out/variants/$1
  mkdir -p "$dir"
  cp -r "$fixtures/Textures" "$dir/"
  cp "$fixtures/$2" "$dir/model.obj"
  sed "s/^Kd .*/Kd ${3:-0.8 0.6 0.4}/" "$fixtures/cube.mtl" >"$dir/cube.mtl"
}
variant cube cube.obj
variant blue cube.obj "0.2 0.4 0.9"
variant bump bump.obj "0.2 0.4 0.9"
turn="-10,0;-10,0;-10,0;0,10"  # Right three times, then Up: the drags the keys stand for
lit="--lighting gouraud --texture"  # a file of the user's comes up lit and textured
for name in cube blue bump; do
  XDG_CACHE_HOME=$out/snapshot-cache "$snapshot" $lit "$out/variants/$name/model.obj" "$out/$name.png" ||
    fail "duomira-snapshot could not draw $name"
  XDG_CACHE_HOME=$out/snapshot-cache "$snapshot" $lit --drag "$turn" "$out/variants/$name/model.obj" \
    "$out/$name-turned.png" || fail "duomira-snapshot could not draw $name turned"
done
cp -r "$out/variants/cube/." "$models/"

# As an editor saves: a new file written beside the old, then renamed over it.
save_as() {  # save_as <file in models> <source>
  cp "$2" "$models/.$1.tmp" && mv "$models/.$1.tmp" "$models/$1"
}

export XDG_CACHE_HOME=$out/cache
start_viewer "$duomira" "$models/model.obj"
wait_for 60 shows "$out/cube.png" || fail "Picture1 does not show the opened cube"
# A click on Picture1 gives it the keys (a click without motion turns nothing).
xdotool mousemove $((px + 336)) $((py + 140)) click 1
xdotool key Right Right Right Up
wait_for 20 shows "$out/cube-turned.png" || fail "the arrow keys do not turn the cube as the drags would"
echo "ok: the arrow keys turn the model as a drag does"

sed "s/^Kd .*/Kd 0.2 0.4 0.9/" "$fixtures/cube.mtl" >"$models/.cube.mtl.tmp" && mv "$models/.cube.mtl.tmp" "$models/cube.mtl"
wait_for 20 shows "$out/blue-turned.png" || fail "an edited material does not reach the picture"
echo "ok: an edited material is imported again, the turn kept"

# Written in two steps, the first half of the file on its own for a moment.
half=$(($(wc -c <"$fixtures/bump.obj") / 2))
head -c "$half" "$fixtures/bump.obj" >"$models/model.obj"
sleep 0.05
cat "$fixtures/bump.obj" >"$models/model.obj"
wait_for 20 shows "$out/bump-turned.png" || fail "the saved model is not on screen with the turn kept"
message_box_closed || fail "a message box came up for a file saved in two steps"
echo "ok: a saved model, written in two steps, is shown whole with the same turn"

head -c 4096 /dev/urandom >"$out/garbage"
save_as model.obj "$out/garbage"
wait_for 20 message_box_open || fail "no message box for a save that does not import"
box=$(xdotool search --onlyvisible --name '^Duomira$' | grep -vx "$wid" | head -1)
xdotool windowfocus --sync "$box" key Return
wait_for 10 message_box_closed || fail "the message box did not close"
shows "$out/bump-turned.png" || fail "a bad save changed the picture"
printf 'v 0 0 0\nf 1 2 3\n' >"$out/garbage2"
save_as model.obj "$out/garbage2"
# Nothing to wait for: the absence of a second box is checked after time enough to read the file
# several times over.
sleep 3
message_box_closed || fail "a second bad save brought another message box"
shows "$out/bump-turned.png" || fail "a second bad save changed the picture"
save_as model.obj "$out/variants/blue/model.obj"
wait_for 20 shows "$out/blue-turned.png" || fail "a good save after the bad ones is not shown"
kill -0 "$pid" 2>/dev/null || fail "the program ended"
echo "ok: bad saves keep the picture with one message; the next good save is shown"

# The file put there by the last rename is watched too: written in place, it is read again.
cat "$out/variants/bump/model.obj" >"$models/model.obj"
wait_for 20 shows "$out/bump-turned.png" || fail "a write in place after a rename is not shown"
echo "ok: a write in place after a rename is shown"
