#!/usr/bin/env bash
# The stereo pair on a real X server: the real duomira under Xvfb, "Sphere" chosen in the model
# list with xdotool, then screenshots of Picture1 checked against what the design puts there.
#  - The frame equals, pixel for pixel, what duomira-snapshot draws for Sphere at the defaults.
#  - Both images are there: the right one (eye 0) around Image_Center_X[0] = 498, the left one
#    (eye 1) around Image_Center_X[1] = 174, each shifted toward the middle by the eyes' offset
#    (about 49.6 pixels for Depth 55 at FOV 20), both centred 140 pixels down, and the pair
#    mirrored about the middle of Picture1 (x 336): eye 0 at model x -55 is the viewer's right eye.
#  - After the window has been hidden and shown again (a lost device), drawing resumes.
# The screen is 1152 pixels wide, so Screen_Factor is 1 as in the design's figures. Screenshots
# and the FPS label's crop go to the output directory.
# Usage: stereo_pair_xvfb.sh <duomira> <duomira-snapshot> <output dir>
set -euo pipefail

source "$(dirname "$0")/../support/xvfb_session.sh" 1152x864x24 "$3" "$0" "$@"
duomira=$1 snapshot=$2 out=$3

trap '[[ -n $pid ]] && kill "$pid" 2>/dev/null; true' EXIT

# Picture1 grabbed into <file> equals <expected>, whole or in the crop given.
picture_equals() {
  local diff
  grab_picture "$1"
  if [[ -n ${3:-} ]]; then
    convert "$1" -crop "$3" +repage "$1.crop.png"
    convert "$2" -crop "$3" +repage "$2.crop.png"
    diff=$(differing "$1.crop.png" "$2.crop.png")
  else
    diff=$(differing "$1" "$2")
  fi
  [[ ${diff%% *} == 0 ]]
}

# The bounding box of what is not black in a region of the picture: "width height left top".
box() {
  convert "$1" -crop "$2" +repage -fill white +opaque black -trim -format '%w %h %X %Y' info: | tr -d '+'
}

start_viewer "$duomira"
echo "ok: Picture1 at $px,$py"

# Home, Down and Return choose the second entry, "Sphere".
"$snapshot" Sphere "$out/expected.png" || fail "duomira-snapshot failed"
choose_from_list Home Down Return
if ! wait_for 10 picture_equals "$out/pair.png" "$out/expected.png"; then
  fail "the window's frame differs from the snapshot in $(differing "$out/pair.png" "$out/expected.png") pixels"
fi
echo "ok: the window shows the snapshot's frame exactly"

read -r lw lh lx ly <<<"$(box "$out/pair.png" 336x281+0+0)"
read -r rw rh rx ry <<<"$(box "$out/pair.png" 336x281+337+0)"
rx=$((rx + 337))
echo "left image ${lw}x${lh} at $lx,$ly; right image ${rw}x${rh} at $rx,$ry"
((lw > 100 && rw > 100 && lh > 100 && rh > 100)) || fail "an image is missing or too small"
near() { (($1 - $2 <= $3 && $2 - $1 <= $3)); }
# Centres, doubled to stay in whole numbers: eye 1 at 2 * (174 + 49.6), eye 0 at 2 * (498 - 49.6).
near $((2 * lx + lw - 1)) 447 4 || fail "the left image is not centred near 223.6"
near $((2 * rx + rw - 1)) 897 4 || fail "the right image is not centred near 448.4"
near $((2 * ly + lh - 1)) 280 4 || fail "the left image is not centred 140 down"
near $((2 * ry + rh - 1)) 280 4 || fail "the right image is not centred 140 down"
near "$lw" "$rw" 2 && near "$lh" "$rh" 2 || fail "the two images differ in size"
near $((lx + (rx + rw - 1))) 672 2 || fail "the pair is not mirrored about x 336"
echo "ok: both images where Image_Center_X puts them, mirrored about the middle"

# The FPS label (Frame5 at 520,288, FPS_Display at 48,24 inside it) for the record.
convert "$out/screen.png" -crop "90x19+$((px + 520 + 10))+$((py + 288 + 22))" +repage -scale 400% "$out/fps.png"

# Hidden for a second and shown again: the device is lost, then reset, and the frame comes back.
# (The second is how long the window stays hidden, not a wait for the program.)
xdotool windowunmap --sync "$wid"
sleep 1
xdotool windowmap --sync "$wid"
if ! wait_for 10 picture_equals "$out/after-loss.png" "$out/expected.png"; then
  fail "after hiding and showing the window the frame differs in \
$(differing "$out/after-loss.png" "$out/expected.png") pixels"
fi
echo "ok: drawing resumes after the window was hidden and shown"

# A modal dialog pauses the frame loop; what the Help menu covered before the About box opened
# must still be the frame, repainted from the device's last present. The menu drops down at
# the left of Picture1's top (about 115 x 45 pixels); the About box sits in the middle.
xdotool windowfocus --sync "$wid"
xdotool key --clearmodifiers alt+h a
wait_for 10 has_window "About Duomira" || fail "the About box did not open"
if ! wait_for 10 picture_equals "$out/under-about.png" "$out/expected.png" 200x60+0+0; then
  fail "while the About box is open, where the menu was differs in \
$(differing "$out/under-about.png.crop.png" "$out/expected.png.crop.png") pixels"
fi
echo "ok: the picture is repainted where the menu was while the About box pauses the loop"
