#!/usr/bin/env bash
# The real duomira under a virtual X server, checked from outside as a user would see it: the
# window appears at its size with Picture1 as a native child window, the frame loop keeps
# running and answers the keyboard and the mouse, F1 opens the help, a model chosen from the list is drawn and
# turns when dragged, and closing the window or choosing Exit ends the process with status 0.
# Screenshots go to the output directory.
# Usage: end_to_end.sh <duomira> <x11_close_window> <output dir>
set -euo pipefail

source "$(dirname "$0")/../support/xvfb_session.sh" 1152x864x24 "$3" "$0" "$@"
duomira=$1 close_window=$2 out=$3

cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
process_gone() { ! kill -0 "$pid" 2>/dev/null; }

# The largest channel value (0..1) in a rectangle of a screenshot.
brightest() { convert "$1" -crop "$2" +repage -format '%[fx:maxima]' info:; }


# Ends when the process has ended with status 0 within 10 seconds.
expect_clean_end() {
  wait_for 10 process_gone || fail "$1 did not end the process"
  local status=0
  wait "$pid" || status=$?
  [[ $status -eq 0 ]] || fail "$1 ended the process with status $status"
  pid=
  echo "ok: $1 ends the process"
}

launch_viewer "$duomira"

# The window: client area 674 wide at x 26; below its menu bar the client area is 457 high
# and starts at y 150, where Picture1 (673 x 281, a window of its own) sits.
info=$(xwininfo -id "$wid")
width=$(awk '/^  Width:/ {print $2}' <<<"$info")
height=$(awk '/^  Height:/ {print $2}' <<<"$info")
left=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
[[ $width -eq 674 && $left -eq 26 ]] || fail "window is ${width} wide at x ${left}"
((height > 457 && height < 457 + 60)) || fail "window is $height high"
xwininfo -children -id "$wid" | grep -Eq '673x281\+0\+[0-9]+ +\+26\+150' ||
  fail "no native 673x281 child window at 26,150"
echo "ok: window ${width}x${height} with Picture1 673x281 at 26,150"

# The window carries its icon for the window manager and the task bar.
# Qt may set the property just after the window is mapped.
has_icon() { xprop -id "$wid" _NET_WM_ICON | grep -q '_NET_WM_ICON(CARDINAL) = '; }
wait_for 5 has_icon || fail "the window has no icon"
echo "ok: the window has its icon"

# The frame loop never waits: the process keeps using the processor. Half a second of processor
# time (50 ticks) takes an idle viewer far longer than the 10 seconds allowed; a busy loop gets
# there in half a second on a quiet machine.
before=$(cpu_ticks)
busy() { (($(cpu_ticks) - before >= 50)); }
wait_for 10 busy || fail "the frame loop is not running ($(($(cpu_ticks) - before)) ticks in 10 s)"
echo "ok: the frame loop runs"

import -window root "$out/started.png"
[[ $(brightest "$out/started.png" 673x281+26+150) == 0 ]] || fail "Picture1 is not cleared to black"
[[ $(brightest "$out/started.png" 674x160+26+440) != 0 ]] || fail "the panels are not drawn"
echo "ok: Picture1 is black and the panels are drawn"

# Keyboard: Help > About by its access keys opens the About box; Return presses its OK.
xdotool key --clearmodifiers alt+h a
wait_for 10 has_window "About Duomira" || fail "Alt+H, A did not open the About box"
xdotool key Return
wait_for 10 no_window "About Duomira" || fail "Return did not close the About box"
echo "ok: the About box opens from the menu and closes"

# F1 opens the help window; closing it leaves the program running.
xdotool key F1
wait_for 10 has_window "Duomira Help" || fail "F1 did not open the help window"
import -window root "$out/help.png"
"$close_window" "$(window_named "Duomira Help")"
wait_for 10 no_window "Duomira Help" || fail "the help window did not close"
kill -0 "$pid" 2>/dev/null || fail "closing the help window ended the program"
xdotool windowfocus --sync "$wid"
echo "ok: F1 opens the help window, which closes on its own"

# Screenshots of the screen into <file>; whether Picture1 shows anything, or differs from <file>.
shot() { import -window root "$1"; }
picture_drawn() { shot "$out/$1" && [[ $(brightest "$out/$1" 673x281+26+150) != 0 ]]; }
picture_differs() {
  shot "$out/$2"
  local diff
  diff=$(compare -metric AE -crop 673x281+26+150 "$out/$1" "$out/$2" null: 2>&1 || true)
  [[ ${diff%% *} != 0 ]]
}

# Mouse and keyboard: a click on Combo_Object opens its list and gives it the focus; Escape
# closes the list again and Down then chooses the first entry, "Cube".
click_list 466 472
wait_for 10 popup_open || fail "a click on Combo_Object did not open its list"
xdotool key Escape
wait_for 10 popup_closed || fail "Escape did not close the list"
xdotool key Down
wait_for 10 picture_drawn cube.png || fail "no model drawn after choosing Cube"
echo "ok: Cube is drawn"

# A drag over Picture1 turns it, and the pointer is pinned back where the drag began. The first
# motions, nudges of 10 pixels right and back, are repeated until the picture shows a turn: a
# motion that reaches the window before its press has been handled moves the anchor instead, and
# turns nothing.
nudge=10
nudge_turns() {
  xdotool mousemove_relative -- "$nudge" 0
  nudge=$((-nudge))
  picture_differs cube.png nudged.png
}
# Once nothing moves it for a while, the pointer is where the frames pin it: the anchor.
pointer_settled() {
  local X Y SCREEN WINDOW
  eval "$(xdotool getmouselocation --shell)"
  local x=$X y=$Y
  sleep 0.3
  pointer_at "$x" "$y" && anchor_x=$x anchor_y=$y
}
motion_turns() {
  xdotool mousemove $((anchor_x + 60)) $((anchor_y + 30))
  picture_differs nudged.png turned.png
}
xdotool mousemove 360 290 mousedown 1
wait_for 20 nudge_turns || fail "a press and a motion over Picture1 did not turn the model"
wait_for 10 pointer_settled || fail "the pointer keeps moving during the drag"
wait_for 10 motion_turns || fail "the drag did not follow a larger motion"
wait_for 10 pointer_at "$anchor_x" "$anchor_y" || fail "the pointer was not pinned at the anchor"
xdotool mouseup 1
echo "ok: the drag turns the model and pins the pointer at $anchor_x,$anchor_y"

# Closing the window, as a window manager's close button does.
"$close_window" "$wid"
expect_clean_end "closing the window"

# Application > Exit by its access keys.
launch_viewer "$duomira"
xdotool key --clearmodifiers alt+a e
expect_clean_end "Application > Exit"
