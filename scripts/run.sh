#!/usr/bin/env bash
# Sets up and builds Duomira (see setup.sh), then starts the viewer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" "$top/build"
# The window needs a display; without one Qt would abort with a page about platform plugins.
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} && -z ${QT_QPA_PLATFORM:-} ]]; then
  echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): built into $top/build/program, not started" >&2
  exit 1
fi
exec "$top/build/program/duomira"
