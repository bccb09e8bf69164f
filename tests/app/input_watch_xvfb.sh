#!/usr/bin/env bash
# The window's watch on the display server's input, against a real X server (input_watch_probe.cpp).
# Usage: input_watch_xvfb.sh <input_watch_probe> <out dir>
set -euo pipefail
source "$(dirname "$0")/../support/xvfb_session.sh" 1024x768x24 "$2" "$0" "$@"
"$1"
