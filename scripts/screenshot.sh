#!/usr/bin/env bash
# Remakes docs/screenshot.png, the README's and the AppStream metadata's picture of the window:
# the built duomira on a virtual X server with the Sphere chosen, textured and lit.
# Usage: scripts/screenshot.sh [build dir]   (default build/; needs xvfb, xdotool, imagemagick)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
source "$top/tests/support/xvfb_session.sh" 1152x864x24 "$build/screenshot" "$0" "$build"
duomira=$build/program/duomira
export DUOMIRA_X11_CLICK=${DUOMIRA_X11_CLICK:-$build/tests/x11_click}

trap '[[ -n $pid ]] && kill "$pid" 2>/dev/null; true' EXIT
start_viewer "$duomira"

# The Object panel (Frame2) sits at 320,288 in the client area: its list, Show Texture and
# Dynamic Lighting, then Gouraud Shading.
frame_x=$((px + 320)) frame_y=$((py + 288))
choose_from_list Home Down Return  # Sphere
sleep 0.5
xdotool mousemove $((frame_x + 32)) $((frame_y + 64)) click 1
xdotool mousemove $((frame_x + 32)) $((frame_y + 88)) click 1
xdotool mousemove $((frame_x + 40)) $((frame_y + 136)) click 1
# A small turn, so the sphere does not face the viewer square on.
xdotool mousemove $((px + 336)) $((py + 140)) mousedown 1
sleep 0.3
xdotool mousemove $((px + 366)) $((py + 120))
sleep 0.3
xdotool mouseup 1
xdotool mousemove $((px + 700)) $((py + 500))
sleep 1.5
import -window "$wid" -frame "$top/docs/screenshot.png" 2>/dev/null || import -window "$wid" "$top/docs/screenshot.png"
echo "wrote $top/docs/screenshot.png"
