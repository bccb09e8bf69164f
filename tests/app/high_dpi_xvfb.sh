#!/usr/bin/env bash
# The real duomira at a device pixel ratio of 2 (QT_SCALE_FACTOR=2 on a virtual screen of 2304 x
# 1728 pixels), checked from outside: the window is twice as large, Picture1 is a native window of
# 1346 x 562 pixels, and the Sphere chosen from the list is drawn at that resolution, as the
# design draws a 1346 x 562 surface on a 2304-pixel screen (Screen_Factor 2, Scale 2):
#  - Half_Width 673, Half_Height 281, Image_Center_X 998 and 348: twice the ratio-1 values.
#  - The focal length, in pixels, doubles too (1849 against 923), which moves the cameras back and
#    flattens the perspective a little: every image offset is 1849 * 2 / (100 + 1849.05) against
#    923 / (100 + 924.53) of what duomira-snapshot draws at a ratio of 1, 2.106 times as far.
#    So the images are 2.106 times the snapshot's in size, centred at 348 + 2.106 * 49.6 = 452.5
#    and 998 - 2.106 * 49.6 = 893.5 across and 281 down.
#  - Pixel for pixel, it is what duomira-snapshot draws for that surface and screen
#    (--surface 1346x562 --screen-width 2304).
#  - The picture is not an enlarged one: neither its 2 x 2 blocks alike, as when pixels are
#    doubled, nor its edges blended, as when it is smoothed.
# Usage: high_dpi_xvfb.sh <duomira> <duomira-snapshot> <output dir>
set -euo pipefail

source "$(dirname "$0")/../support/xvfb_session.sh" 2304x1728x24 "$3" "$0" "$@"
duomira=$1 snapshot=$2 out=$3
trap '[[ -n $pid ]] && kill "$pid" 2>/dev/null; true' EXIT

# The bounding box of what is not black in a region: "width height left top".
box() {
  convert "$1" -crop "$2" +repage -fill white +opaque black -trim -format '%w %h %X %Y' info: | tr -d '+'
}
near() { (($1 - $2 <= $3 && $2 - $1 <= $3)); }

QT_SCALE_FACTOR=2 launch_viewer "$duomira"

width=$(xwininfo -id "$wid" | awk '/^  Width:/ {print $2}')
[[ $width -eq 1348 ]] || fail "the window is $width pixels wide, not 2 x 674"
geometry=$(xwininfo -children -id "$wid" | grep -Eo '1346x562\+0\+[0-9]+ +\+[0-9]+\+[0-9]+' | head -1)
[[ -n $geometry ]] || fail "no native 1346x562 child window (Picture1 at twice its size)"
read -r px py <<<"$(awk '{split($2, a, "+"); print a[2], a[3]}' <<<"$geometry")"
echo "ok: the window is 1348 wide with Picture1 1346x562 at $px,$py"

# Combo_Object, at twice its place: a click opens it; Home, Down and Return choose "Sphere".
click_list $((px + 2 * (320 + 56 + 64))) $((py + 2 * (288 + 24 + 10)))
wait_for 10 popup_open || fail "a click on Combo_Object did not open its list"
xdotool key Home Down Return
wait_for 10 popup_closed || fail "the list did not close"
grab() {
  import -window root "$out/screen.png"
  convert "$out/screen.png" -crop "1346x562+$px+$py" +repage "$out/pair.png"
}
drawn() { grab && [[ $(convert "$out/pair.png" -format '%[fx:maxima]' info:) != 0 ]]; }
wait_for 10 drawn || fail "no model drawn after choosing Sphere"
sleep 0.5
grab

"$snapshot" Sphere "$out/single.png" || fail "duomira-snapshot failed"
read -r lw lh lx ly <<<"$(box "$out/pair.png" 673x562+0+0)"
read -r rw rh rx ry <<<"$(box "$out/pair.png" 673x562+673+0)"
rx=$((rx + 673))
read -r sw sh _ _ <<<"$(box "$out/single.png" 336x281+0+0)"
echo "left image ${lw}x${lh} at $lx,$ly; right image ${rw}x${rh} at $rx,$ry; at a ratio of 1 ${sw}x${sh}"
# Sizes in thousandths of the snapshot's, and centres doubled, to stay in whole numbers.
for size in "$lw $sw" "$lh $sh" "$rw $sw" "$rh $sh"; do
  read -r got single <<<"$size"
  near $((1000 * got / single)) 2106 25 || fail "an image is $got pixels across, not 2.106 x $single"
done
near $((2 * lx + lw - 1)) 905 4 || fail "the left image is not centred near 452.5"
near $((2 * rx + rw - 1)) 1787 4 || fail "the right image is not centred near 893.5"
near $((2 * ly + lh - 1)) 562 4 || fail "the left image is not centred 281 down"
near $((2 * ry + rh - 1)) 562 4 || fail "the right image is not centred 281 down"
echo "ok: both images where the doubled surface puts them, 2.106 times the ratio-1 size"

"$snapshot" --surface 1346x562 --screen-width 2304 Sphere "$out/expected.png" || fail "duomira-snapshot failed"
diff=$(compare -metric AE "$out/pair.png" "$out/expected.png" null: 2>&1 || true)
[[ ${diff%% *} == 0 ]] || fail "the picture differs in $diff pixels from the snapshot of a 1346x562 surface"
echo "ok: the picture is the snapshot of a 1346x562 surface on a 2304-pixel screen"

# Drawn at the physical resolution: halving and doubling by sampling changes the edges of every
# face, and the picture has no more colours than the ratio-1 frame (black and the Sphere's two;
# smoothing would blend thousands).
convert "$out/pair.png" -sample 50% -sample 200% "$out/resampled.png"
sampled=$(compare -metric AE "$out/pair.png" "$out/resampled.png" null: 2>&1 || true)
((${sampled%% *} > 2000)) || fail "the picture looks like one with doubled pixels ($sampled pixels differ)"
colours=$(convert "$out/pair.png" -format '%k' info:) single=$(convert "$out/single.png" -format '%k' info:)
((colours <= single + single / 4)) || fail "the picture has $colours colours, the ratio-1 frame $single: smoothed"
echo "ok: drawn at the physical resolution (${sampled%% *} pixels change when sampled, $colours colours against $single)"
