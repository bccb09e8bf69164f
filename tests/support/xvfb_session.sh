# Shared by the end-to-end scripts that drive the real program on a virtual X server.
#   source xvfb_session.sh <screen geometry, e.g. 1280x1024x24> <output dir> "$0" "$@"
# re-runs the calling script under xvfb-run (once), then defines:
#   fail <message>               screenshot to <out>/failure.png, kill $pid, exit 1
#   wait_for <seconds> <cmd...>  retries cmd every 0.2 s until it succeeds, for at most that long
#   window_named / has_window / no_window <title>
#   pointer_at <x> <y>           the pointer is there
#   popup_open / popup_closed    a drop-down list of the program ($pid) is shown / gone
#   close_about                  Return in the About box, given the focus first, until it is gone
#   launch_viewer <duomira> [args...]  the program started and its window focused: pid, wid
#   start_viewer <duomira> [args...]   the same, and Picture1 found: px, py
#   click_list <x> <y>           a click that opens a drop-down list there (see below)
#   choose_from_list <keys...>   an entry of Combo_Object chosen with the keys
# Scripts wait for what they need to see with wait_for, never for a fixed time: a loaded machine
# can take seconds where an idle one takes milliseconds.
# The calling script sets pid to the program it started.
xvfb_screen=$1 xvfb_out=$2 xvfb_script=$3
shift 3
if [[ -z ${DUOMIRA_UNDER_XVFB:-} ]]; then
  # A random first display number: parallel tests (and other users of the machine) that all
  # start from xvfb-run's default race for the same free number, and the loser's X server fails.
  exec xvfb-run -a -n $((100 + RANDOM % 5000)) -s "-screen 0 $xvfb_screen" env DUOMIRA_UNDER_XVFB=1 \
    bash "$xvfb_script" "$@"
fi

mkdir -p "$xvfb_out"
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
# The viewer's own settings (Limit Frame Rate, the recent files) stay with this run, never the user's.
export XDG_CONFIG_HOME=$xvfb_out/config
pid=

fail() {
  echo "FAIL: $*" >&2
  import -window root "$xvfb_out/failure.png" 2>/dev/null || true
  [[ -n $pid ]] && kill "$pid" 2>/dev/null
  exit 1
}

wait_for() {
  local tries=$(($1 * 5)) i
  shift
  for ((i = 0; i < tries; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  return 1
}

window_named() { xdotool search --onlyvisible --name "^$1\$" | head -1; }
has_window() { [[ -n $(window_named "$1") ]]; }
no_window() { ! has_window "$1"; }
pointer_at() {
  local X Y SCREEN WINDOW
  eval "$(xdotool getmouselocation --shell)"
  [[ $X -eq $1 && $Y -eq $2 ]]
}

# A key sent before the box has the focus goes to the main window, which a loaded machine makes
# likely: the box gets the focus for every try.
close_about() {
  local try box
  for try in 1 2 3; do
    box=$(window_named "About Duomira")
    [[ -z $box ]] && return 0
    xdotool windowfocus --sync "$box" key Return 2>/dev/null || true
    wait_for 5 no_window "About Duomira" && return 0
  done
  return 1
}

# The program's visible windows: the main window and Picture1, plus one for an open drop-down.
visible_windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
popup_open() { (($(visible_windows) > 2)); }
popup_closed() { (($(visible_windows) <= 2)); }

# launch_viewer <duomira> [arguments...]: starts the program, waits for its main window and gives
# it the focus; sets pid and wid. Assignments written before the call (QT_SCALE_FACTOR=2
# launch_viewer ...) are in the program's environment.
launch_viewer() {
  "$@" &
  pid=$!
  wait_for 30 has_window Duomira || fail "the main window did not appear"
  wid=$(window_named Duomira)
  xdotool windowfocus --sync "$wid"
}

# start_viewer <duomira> [arguments...]: launch_viewer, then px py are Picture1's place on the
# screen (its native 673 x 281 child window).
start_viewer() {
  local geometry
  launch_viewer "$@"
  geometry=$(xwininfo -children -id "$wid" | grep -Eo '673x281\+0\+[0-9]+ +\+[0-9]+\+[0-9]+' | head -1)
  [[ -n $geometry ]] || fail "no native 673x281 child window (Picture1)"
  read -r px py <<<"$(awk '{split($2, a, "+"); print a[2], a[3]}' <<<"$geometry")"
}

# click_list <x> <y>: the pointer moved there, then a click that sends the press and the release
# in one batch ($DUOMIRA_X11_CLICK, tests/support/x11_click.cpp; the tests' environment names it).
# A drop-down list takes a release that reaches it well after the press that opened it (more
# than the double-click interval) for the end of a press-drag-release, and closes again; the
# press and the release that xdotool sends from two requests apart can arrive so on a loaded
# machine, in two passes of the window's loop with a frame between them.
# The click waits first until nothing of the program's is shown over its window (a list, a
# dialog or a box from an earlier step, still closing on a loaded machine), which would take the
# press itself.
click_list() {
  [[ -x ${DUOMIRA_X11_CLICK:-} ]] || fail "DUOMIRA_X11_CLICK does not name the x11_click helper"
  wait_for 20 popup_closed || fail "a window of the program's stays over the one to click"
  "$DUOMIRA_X11_CLICK" "$1" "$2" || fail "x11_click could not click at $1,$2"
}

# choose_from_list <keys...>: a click opens Combo_Object (Frame2 at 320,288 in the client area,
# the list at 56,24 inside it, 129 x 21), the keys choose an entry ("Home Down Return": Sphere).
choose_from_list() {
  click_list $((px + 320 + 56 + 64)) $((py + 288 + 24 + 10))
  wait_for 10 popup_open || fail "a click on Combo_Object did not open its list"
  xdotool key "$@"
  wait_for 10 popup_closed || fail "the list did not close"
}

# Picture1 from the screen into <file>: its native child window of 673 x 281 pixels at px, py
# (start_viewer finds them); $out is the script's folder for screenshots.
grab_picture() {
  import -window root "$out/screen.png"
  convert "$out/screen.png" -crop "673x281+$px+$py" +repage "$1"
}
# How many pixels two pictures differ in (ImageMagick's count).
differing() { compare -metric AE "$1" "$2" null: 2>&1 || true; }
# Picture1 equals the given frame exactly.
shows() {
  grab_picture "$out/now.png"
  [[ $(differing "$out/now.png" "$1") == 0 ]]
}
# A message box is a second window called "Duomira" (the import's progress window is not).
message_boxes() { xdotool search --onlyvisible --name '^Duomira$' 2>/dev/null | wc -l; }
message_box_open() { (($(message_boxes) >= 2)); }
message_box_closed() { (($(message_boxes) == 1)); }
