#!/usr/bin/env bash
# The window's stereo modes on a real X server: the real duomira under Xvfb, "Sphere" chosen in
# the list, each mode picked from View > Stereo Mode with the keyboard, and Picture1's pixels
# checked against duomira-snapshot --format for the same view, pixel for pixel. The interlaced
# modes are checked again with the window moved one pixel right and one down (the eyes' lines
# must stay on the screen's), and with Swap Eyes on Lines. Then Parallel Pair draws the pair
# again, and Full Screen shows the picture on the whole screen until Esc.
# The screen is 1152 pixels wide, so the snapshot's default screen width is the window's.
# Usage: stereo_modes_xvfb.sh <duomira> <duomira-snapshot> <output dir>
set -euo pipefail

source "$(dirname "$0")/../support/xvfb_session.sh" 1152x864x24 "$3" "$0" "$@"
duomira=$1 snapshot=$2 out=$3

trap '[[ -n $pid ]] && kill "$pid" 2>/dev/null; true' EXIT

picture_equals() {
  local diff
  grab_picture "$1"
  diff=$(differing "$1" "$2")
  [[ ${diff%% *} == 0 ]]
}
# Picture1's place on the screen, after the window has moved.
find_picture() {
  local geometry
  geometry=$(xwininfo -children -id "$wid" | grep -Eo '673x281\+0\+[0-9]+ +\+[0-9]+\+[0-9]+' | head -1)
  read -r px py <<<"$(awk '{split($2, a, "+"); print a[2], a[3]}' <<<"$geometry")"
}
# View > Stereo Mode > the entry whose mnemonic is <key>.
pick_mode() {
  xdotool windowfocus --sync "$wid"
  xdotool key --clearmodifiers alt+v s "$1"
}
# <name> <menu key> <snapshot options...>: the mode picked, then the window shows exactly what the
# snapshot tool makes of the same view at Picture1's place on the screen.
check_mode() {
  local name=$1 key=$2
  shift 2
  "$snapshot" "$@" --screen-origin "$px,$py" Sphere "$out/$name-expected.png" || fail "duomira-snapshot $* failed"
  pick_mode "$key"
  if ! wait_for 10 picture_equals "$out/$name.png" "$out/$name-expected.png"; then
    fail "$name: the window differs from duomira-snapshot $* in $(differing "$out/$name.png" "$out/$name-expected.png") pixels"
  fi
  echo "ok: $name at $px,$py"
}

start_viewer "$duomira"
choose_from_list Home Down Return  # Sphere
"$snapshot" Sphere "$out/pair-expected.png" || fail "duomira-snapshot failed"
wait_for 10 picture_equals "$out/pair.png" "$out/pair-expected.png" || fail "the pair is not drawn as before"

check_mode anaglyph a --format anaglyph
check_mode anaglyph-half-colour h --format anaglyph --anaglyph half-colour
check_mode anaglyph-gray g --format anaglyph --anaglyph gray
check_mode anaglyph-green-magenta m --format anaglyph --anaglyph green-magenta
check_mode half-sbs s --format half-sbs
check_mode top-bottom t --format top-bottom
check_mode left l --format left
check_mode right i --format right
interlaced=(row-interlaced:r column-interlaced:c checkerboard:k)
for entry in "${interlaced[@]}"; do check_mode "${entry%:*}" "${entry#*:}" --format "${entry%:*}"; done

# One pixel right, then one down: Picture1's columns (then rows) now lie on screen lines of the
# other parity, and each eye must move to the lines that are its own. Column interlaced and
# checkerboard change with the first move, row interlaced and checkerboard with the second.
move_window() {
  local before="$px,$py" wx wy
  read -r wx wy <<<"$(xdotool getwindowgeometry "$wid" | awk '/Position/ {split($2, a, ","); print a[1], a[2]}')"
  xdotool windowmove --sync "$wid" $((wx + $1)) $((wy + $2))
  find_picture
  [[ "$px,$py" != "$before" ]] || fail "the window did not move"
}
move_window 1 0
for entry in "${interlaced[@]}"; do check_mode "right-${entry%:*}" "${entry#*:}" --format "${entry%:*}"; done
move_window 0 1
for entry in "${interlaced[@]}"; do check_mode "down-${entry%:*}" "${entry#*:}" --format "${entry%:*}"; done
xdotool key --clearmodifiers alt+v s w  # Swap Eyes on Lines
for entry in "${interlaced[@]}"; do check_mode "swapped-${entry%:*}" "${entry#*:}" --format "${entry%:*}" --swap; done
xdotool key --clearmodifiers alt+v s w

check_mode pair p
echo "ok: Parallel Pair draws the snapshot's pair again"

# Full screen in a 3D TV's mode: the two eyes fill the screen's halves; Esc brings the window back.
pick_mode s
xdotool key --clearmodifiers F11
wait_for 10 has_window "Duomira" || true
# The bounding box of what is not black in a region of the last screenshot: "width height left top".
box() { convert "$out/full.png" -crop "$1" +repage -fill white +opaque black -trim -format '%w %h %X %Y' info: | tr -d '+'; }
# Each half of the screen holds one eye's Sphere, as tall as the screen lets the 281 rows grow
# (864 / 281 = 3.07 times) and centred in its half: the whole picture, nothing of the panel.
full_shown() {
  local w h x y half
  import -window root "$out/full.png"
  for half in 0 576; do
    read -r w h x y <<<"$(box "576x864+$half+0")"
    ((h > 500 && w > 100 && w < 300)) || return 1
    ((2 * x + w > 576 - 30 && 2 * x + w < 576 + 30)) || return 1
  done
}
wait_for 10 full_shown || fail "Full Screen does not fill the screen with the two halves"
echo "ok: Full Screen fills the screen's halves"
xdotool key --clearmodifiers Escape
pick_mode p
wait_for 10 picture_equals "$out/after-full.png" "$out/pair-expected.png" ||
  fail "after Esc the window does not show the pair again"
echo "ok: Esc leaves full screen and the window shows the pair"
