#!/usr/bin/env bash
# Long use of the real duomira under a virtual X server, driven with xdotool as a user would:
# drags over the picture with each mouse button in eight directions, every slider moved through
# its whole range with the keyboard, every switch flipped (Limit Frame Rate in the menu too), every entry of the model list chosen in
# turn (the four shipped models and the files opened on the command line: a model definition file
# and, when duomira-import sits beside the program, an OBJ file), a bad file opened with
# Application > Open Model every third round (its message box is expected and dismissed), and the
# About box opened and closed. Once a second the process's resident memory, open file descriptors,
# threads, processor time and the frames presented into Picture1 (x11_frame_counter) are
# sampled into <out>/samples.tsv.
# Passes when, at the end, the window still answers (the About box opens and closes), no other
# window called "Duomira" (a message box) ever appeared, the process is alive, and the resident
# memory after the warm-up (the first quarter, at most two minutes) grew by less than 2 MiB;
# open descriptors may not grow by more than a few. A summary goes to <out>/summary.txt.
# SOAK_MEMORY_BOUND=0 reports the memory without bounding it (sanitizer builds hold freed
# memory back on purpose).
# Usage: soak.sh <duomira> <x11_close_window> <x11_frame_counter> <out dir> <seconds>
set -Eeuo pipefail
# A command that ends the run through set -e names itself, instead of ending it without a word.
trap 'err_status=$?; echo "soak.sh: line $LINENO: $BASH_COMMAND ended with status $err_status" >&2' ERR

source "$(dirname "$0")/../support/xvfb_session.sh" 1152x864x24 "$4" "$0" "$@"
duomira=$1 close_window=$2 frame_counter=$3 out=$4 seconds=$5

max_rss_growth_kb=2048
max_fd_growth=4
samples=$out/samples.tsv
counter_pid= sampler_pid=
cleanup() {
  local p
  for p in "$sampler_pid" "$counter_pid" "$pid"; do
    [[ -n $p ]] && { kill "$p" 2>/dev/null || true; }
  done
  return 0
}
trap cleanup EXIT

# The user's own files: a model definition file with its texture beside it, an OBJ when there is
# an importer, and files that cannot be opened.
files=$out/files
rm -rf "$files" "$out/cache"
mkdir -p "$files/Models" "$files/Textures"
program_dir=$(dirname "$duomira")
cp "$program_dir/Models/Doughnut.def" "$files/Models/Opened.def"
cp "$program_dir/Textures/Doughnut.png" "$files/Textures/Doughnut.png"
head -c 300 "$program_dir/Models/Sphere.def" >"$files/Models/Broken.def"
opened=("$files/Models/Opened.def")
bad=("$files/Models/Broken.def")
if [[ -x $program_dir/duomira-import ]]; then
  printf 'v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nf 1 2 3 4\n' >"$files/square.obj"
  head -c 4096 /dev/urandom >"$files/garbage.obj"
  opened+=("$files/square.obj")
  bad+=("$files/garbage.obj")
fi
entries=$((4 + ${#opened[@]}))

XDG_CACHE_HOME=$out/cache launch_viewer "$duomira" "${opened[@]}"

# Picture1 is a native child window of 673 x 281 at the client area's top left: everything
# below is placed from its absolute position (cx, cy).
picture=$(xwininfo -children -id "$wid" | awk '/673x281\+/ {print $1; exit}')
[[ -n $picture ]] || fail "no 673x281 child window for Picture1"
pinfo=$(xwininfo -id "$picture")
cx=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$pinfo")
cy=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$pinfo")

"$frame_counter" "$picture" "$out/frames" &
counter_pid=$!

# --- Sampling -----------------------------------------------------------------------------
ticks_per_second=$(getconf CLK_TCK)
sample() {
  local rss threads fds cpu frames
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
  threads=$(awk '/^Threads:/ {print $2}' "/proc/$pid/status")
  fds=$(find "/proc/$pid/fd" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l)
  cpu=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  frames=$(cat "$out/frames" 2>/dev/null || echo 0)
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$(date +%s)" "$rss" "$fds" "$threads" "$cpu" "$frames"
}
printf 'time\trss_kb\tfds\tthreads\tcpu_ticks\tframes\n' >"$samples"
(
  while kill -0 "$pid" 2>/dev/null; do
    sample >>"$samples" 2>/dev/null || true
    sleep 1
  done
) &
sampler_pid=$!

# --- Checks -------------------------------------------------------------------------------
duomira_windows() { xdotool search --onlyvisible --name '^Duomira$' 2>/dev/null | wc -l; }
check_alive() {
  kill -0 "$pid" 2>/dev/null || fail "the program ended during $1"
  local n
  n=$(duomira_windows)
  if ((n > 1)); then
    import -window root "$out/message-box.png" 2>/dev/null || true
    fail "a message box appeared during $1"
  fi
}
# The window answers: Help > About opens the About box, Return closes it.
check_answers() {
  xdotool windowfocus --sync "$wid"
  xdotool key --clearmodifiers alt+h a
  wait_for 10 has_window "About Duomira" || fail "the window did not answer (no About box) after $1"
  close_about || fail "the About box did not close after $1"
}

# --- Actions ------------------------------------------------------------------------------
at() { echo $((cx + $1)) $((cy + $2)); }
click_at() {
  # shellcheck disable=SC2046
  xdotool mousemove $(at "$1" "$2") click 1
}

drag_everywhere() {
  local button=$1 dx dy step
  for dx in -1 0 1; do
    for dy in -1 0 1; do
      ((dx == 0 && dy == 0)) && continue
      # shellcheck disable=SC2046
      xdotool mousemove $(at 336 140) mousedown "$button"
      for step in 1 2 3 4 5 6; do
        # shellcheck disable=SC2046
        xdotool mousemove $(at $((336 + dx * step * 7)) $((140 + dy * step * 7)))
        sleep 0.02
      done
      xdotool mouseup "$button"
    done
  done
}

# A slider: given the focus by a click on its left arrow, then Home, every small step to End,
# large steps back to the start, End and Home again.
slider_through_range() {
  local y=$1 steps=$2
  click_at 158 "$y"
  xdotool key Home
  xdotool key --delay 2 --repeat "$steps" Right
  xdotool key --delay 5 --repeat $((steps / 5 + 1)) Prior
  xdotool key End Home
}
every_slider() {
  slider_through_range 320 480 # Image Separation 32..512
  slider_through_range 344 200 # Depth 0..200
  slider_through_range 368 70  # FOV 5..75
  slider_through_range 392 199 # Scale 1..200
  click_at 232 428             # Default
}

every_switch() {
  click_at 32 424  # Cross Eyed Viewing on
  click_at 352 352 # Show Texture
  click_at 352 376 # Dynamic Lighting on: the shading options come alive
  click_at 360 424 # Gouraud
  sleep 0.2
  click_at 360 400 # Flat
  click_at 352 376 # Dynamic Lighting off
  click_at 352 352 # Show Texture back
  click_at 32 424  # Cross Eyed Viewing off
  # Application > Limit Frame Rate, on and off again, by its access keys.
  xdotool windowfocus --sync "$wid"
  xdotool key --clearmodifiers alt+a l
  sleep 0.5
  xdotool key --clearmodifiers alt+a l
}

# Every entry of the model list in turn, with the keyboard once the list has the focus.
every_model() {
  # shellcheck disable=SC2046
  click_list $(at 440 322)
  wait_for 10 popup_open || fail "a click on Combo_Object did not open its list"
  xdotool key Escape
  wait_for 10 popup_closed || fail "Escape did not close the list"
  xdotool key Home
  local i
  for ((i = 0; i < entries; i++)); do
    xdotool key Down
    sleep 0.3
  done
  xdotool key Home
  sleep 0.3
}

# Application > Open Model with a file that cannot be opened: one message box, dismissed.
open_bad_file() {
  xdotool windowfocus --sync "$wid"
  xdotool key --clearmodifiers ctrl+o
  wait_for 10 has_window "Open Model" || fail "Ctrl+O did not open the Open Model dialog"
  # The file name goes into the dialog's name field, which has the focus once the dialog has it;
  # keys typed before that are lost, so the dialog gets the focus and the whole name each try.
  local try dialog
  for try in 1 2 3; do
    dialog=$(window_named "Open Model")
    [[ -z $dialog ]] && break
    xdotool windowfocus --sync "$dialog" 2>/dev/null || true
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 1 "$1"
    xdotool key Return
    wait_for 10 no_window "Open Model" && break
  done
  no_window "Open Model" || fail "the Open Model dialog did not close"
  # The message box, not the progress dialog of an import: no importer runs any more.
  local shown='[[ -z $(pgrep -P "$pid") ]] && (($(duomira_windows) > 1))'
  wait_for 60 eval "$shown" || fail "no message for $1"
  sleep 0.5
  wait_for 10 eval "$shown" || fail "no message for $1"
  local box
  box=$(xdotool search --onlyvisible --name '^Duomira$' | grep -vx "$wid" | head -1)
  xdotool windowfocus --sync "$box" key Return
  wait_for 10 eval '(($(duomira_windows) == 1))' || fail "the message for $1 did not close"
  bad_opened=$((bad_opened + 1))
}

# The pauses above and below only pace the input, as a person would; nothing waits on them.

# --- The run ------------------------------------------------------------------------------
# The files given on the command line are opened first, an OBJ through an import behind a
# progress dialog: done once its cache entry is there, no importer runs and only the main window
# is left.
settled() { [[ -z $(pgrep -P "$pid") ]] && (($(duomira_windows) == 1)); }
if ((${#opened[@]} > 1)); then
  wait_for 120 eval '[[ -n $(find "$out/cache" -name Model.dmesh 2>/dev/null) ]]' || fail "the OBJ given at start-up was not imported"
fi
wait_for 60 settled || fail "the files given at start-up were not opened"
check_alive "start-up"
check_answers "start-up"
every_model
bad_opened=0
# Each bad file once before the clock starts: the first file dialog, and the first import that
# fails, set up what every later one reuses (a few MB, once), which a short run's warm-up would
# otherwise count as growth.
for file in "${bad[@]}"; do
  open_bad_file "$file"
  check_alive "the first bad files"
done
# Likewise a drag with each button, the sliders and the switches once: a loaded run's first
# rounds can take longer than its warm-up, and the third button's first drag would then land
# after it.
for button in 1 2 3; do
  drag_everywhere "$button"
  check_alive "the first drags"
done
every_slider
every_switch
check_alive "the first sliders and switches"
start=$(date +%s)
deadline=$((start + seconds))
rounds=0
while (($(date +%s) < deadline)); do
  if ((rounds % 3 == 2)); then
    open_bad_file "${bad[$((rounds / 3 % ${#bad[@]}))]}"
    check_alive "the bad file"
  fi
  drag_everywhere $((rounds % 3 + 1))
  check_alive "the drags"
  every_slider
  check_alive "the sliders"
  every_switch
  check_alive "the switches"
  every_model
  check_alive "the model choice"
  check_answers "round $rounds"
  rounds=$((rounds + 1))
done
check_alive "the run"
check_answers "the run"
sleep 1.5
kill "$sampler_pid" 2>/dev/null || true
wait "$sampler_pid" 2>/dev/null || true
sampler_pid=

# --- Figures ------------------------------------------------------------------------------
# Medians of five samples: at the end of the warm-up, and the last five.
warm_up=$((seconds / 4 < 120 ? seconds / 4 : 120))
summary=$(awk -F'\t' -v start="$start" -v warm="$warm_up" -v hz="$ticks_per_second" '
  function median(a, n,   i, j, t) {
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return a[int((n + 1) / 2)]
  }
  NR == 1 { next }
  { n++; t[n] = $1; rss[n] = $2; fds[n] = $3; thr[n] = $4; cpu[n] = $5; fr[n] = $6
    if (w == 0 && $1 >= start + warm) w = n }
  END {
    if (w == 0 || w + 4 > n) w = n > 5 ? n - 4 : 1
    for (i = 0; i < 5; i++) { a[i + 1] = rss[w + i]; b[i + 1] = rss[n - 4 + i] }
    warm_rss = median(a, 5); end_rss = median(b, 5)
    max_rss = 0; max_fds = 0; max_thr = 0
    for (i = w; i <= n; i++) { if (rss[i] > max_rss) max_rss = rss[i]; if (fds[i] > max_fds) max_fds = fds[i]; if (thr[i] > max_thr) max_thr = thr[i] }
    secs = t[n] - t[1]
    printf "seconds=%d samples=%d rss_start_kb=%d rss_after_warmup_kb=%d rss_end_kb=%d rss_max_kb=%d ", secs, n, rss[1], warm_rss, end_rss, max_rss
    printf "rss_growth_kb=%d fds_after_warmup=%d fds_end=%d fds_max=%d threads_after_warmup=%d threads_end=%d threads_max=%d ", end_rss - warm_rss, fds[w], fds[n], max_fds, thr[w], thr[n], max_thr
    fps = 0; share = 0
    if (secs > 0) { fps = fr[n] / secs; share = (cpu[n] - cpu[1]) / hz / secs }
    printf "frames=%d fps=%.0f cpu_seconds=%.1f cpu_share=%.2f\n", fr[n], fps, cpu[n] / hz, share
  }' "$samples")
echo "rounds=$rounds entries=$entries bad_files=$bad_opened $summary" | tee "$out/summary.txt"
get() { sed -n "s/.*\b$1=\([-0-9.]*\).*/\1/p" "$out/summary.txt"; }
((${SOAK_MEMORY_BOUND:-1} == 0 || $(get rss_growth_kb) < max_rss_growth_kb)) || fail "resident memory grew by $(get rss_growth_kb) KiB after the warm-up"
(($(get fds_end) <= $(get fds_after_warmup) + max_fd_growth)) || fail "open descriptors grew from $(get fds_after_warmup) to $(get fds_end)"
(($(get frames) > 0)) || fail "no frame was counted"

"$close_window" "$wid"
wait_for 10 eval '! kill -0 "$pid" 2>/dev/null' || fail "closing the window did not end the program"
status=0
wait "$pid" || status=$?
pid=
((status == 0)) || fail "the program ended with status $status"
echo "ok: soak of $seconds seconds, $rounds rounds"
