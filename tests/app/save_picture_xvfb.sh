#!/usr/bin/env bash
# Saving what the window shows, on a real X server: the real duomira under Xvfb with "Sphere"
# chosen, Ctrl+S, a path typed into the Save Picture dialog and Return.
#  - The picture written equals, pixel for pixel, what duomira-snapshot draws for the same view,
#    and the settings file written beside it makes duomira-snapshot draw it again.
#  - After a drag has turned the model, the picture saved is the frame on screen, and its
#    settings file (which records the drag, every pixel of its quick motion) remakes it too.
# The screen is 1152 pixels wide, so Screen_Factor is 1. Files and screenshots go to the output
# directory.
# Usage: save_picture_xvfb.sh <duomira> <duomira-snapshot> <output dir>
set -euo pipefail

source "$(dirname "$0")/../support/xvfb_session.sh" 1152x864x24 "$3" "$0" "$@"
duomira=$1 snapshot=$2 out=$3

trap '[[ -n $pid ]] && kill "$pid" 2>/dev/null; true' EXIT
rm -f "$out"/saved* "$out"/turned*

same_pixels() { [[ $(differing "$1" "$2") == 0 ]]; }
picture_equals() { grab_picture "$out/shown.png" && same_pixels "$out/shown.png" "$1"; }
picture_differs() { grab_picture "$out/shown.png" && ! same_pixels "$out/shown.png" "$1"; }

# Ctrl+S, then the path typed over the one the dialog offers (its text is selected), then Return.
save_as() {
  xdotool key --clearmodifiers ctrl+s
  wait_for 10 has_window "Save Picture" || fail "Ctrl+S did not open the Save Picture dialog"
  xdotool type --delay 2 "$1"
  xdotool key Return
  wait_for 10 no_window "Save Picture" || fail "Return did not close the dialog"
  wait_for 10 test -f "$1" || fail "nothing was written to $1"
}

start_viewer "$duomira"
"$snapshot" Sphere "$out/expected.png" || fail "duomira-snapshot failed"
choose_from_list Home Down Return  # Sphere
wait_for 10 picture_equals "$out/expected.png" || fail "the window does not show the Sphere's frame"

save_as "$out/saved.png"
same_pixels "$out/saved.png" "$out/expected.png" ||
  fail "the saved picture differs from the snapshot in $(differing "$out/saved.png" "$out/expected.png") pixels"
echo "ok: Ctrl+S saves the frame the snapshot draws for the same view"
wait_for 10 test -f "$out/saved-settings.txt" || fail "no settings file beside the picture"
"$snapshot" --settings "$out/saved-settings.txt" "$out/saved-remade.png" || fail "the settings file was refused"
same_pixels "$out/saved-remade.png" "$out/saved.png" || fail "the settings file does not remake the picture"
echo "ok: the settings file remakes it"

# A drag over Picture1 turns the model: pressed, then nudged a pixel at a time until a frame has
# pinned the pointer back (the drag is on), moved in quick steps, released.
nudge_pinned_back() {
  local X Y SCREEN WINDOW
  eval "$(xdotool getmouselocation --shell)"
  xdotool mousemove $((X + 1)) "$Y"
  wait_for 1 pointer_at "$X" "$Y"
}
xdotool mousemove $((px + 330)) $((py + 140)) mousedown 1
wait_for 20 nudge_pinned_back || fail "a press over Picture1 did not start a drag"
eval "$(xdotool getmouselocation --shell)"
anchor_x=$X anchor_y=$Y
# Five steps 10 ms apart, 40 pixels right and 25 down in all, spread over a few frames: one that
# lands between a frame's read of the pointer and its pin is kept by the pin, a move by what was
# read, and turns the model on the next frame.
xdotool mousemove_relative 8 5 sleep 0.01 mousemove_relative 8 5 sleep 0.01 mousemove_relative 8 5 \
  sleep 0.01 mousemove_relative 8 5 sleep 0.01 mousemove_relative 8 5
wait_for 10 pointer_at "$anchor_x" "$anchor_y" || fail "the pointer was not pinned back"
xdotool mouseup 1
wait_for 10 picture_differs "$out/expected.png" || fail "the drag did not turn the model"
grab_picture "$out/turned-shown.png"

save_as "$out/turned.png"
same_pixels "$out/turned.png" "$out/turned-shown.png" ||
  fail "the saved picture differs from the frame on screen in $(differing "$out/turned.png" "$out/turned-shown.png") pixels"
wait_for 10 test -f "$out/turned-settings.txt" || fail "no settings file beside the turned picture"
grep -q '^drag=' "$out/turned-settings.txt" || fail "the settings file does not record the drag"
# Every pixel of the motion turned the model: the nudges only ever went right, so the 25 pixels
# down are all of the vertical motion (the log holds anchor minus pointer).
read -r drag_x drag_y <<<"$(sed -n 's/^drag=//p' "$out/turned-settings.txt" |
  awk -F';' '{for (i = 1; i <= NF; i++) {split($i, d, ","); x += d[1]; y += d[2]}} END {print x, y}')"
[[ $drag_y == -25 && $drag_x -le -41 ]] ||
  fail "the drag turned by $drag_x,$drag_y pixels, not -25 down and at least -41 across"
"$snapshot" --settings "$out/turned-settings.txt" "$out/turned-remade.png" || fail "the settings file was refused"
same_pixels "$out/turned-remade.png" "$out/turned.png" ||
  fail "the turned settings remake differs in $(differing "$out/turned-remade.png" "$out/turned.png") pixels"
echo "ok: after a drag, the saved picture is the frame on screen and its settings remake it"
