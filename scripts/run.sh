#!/usr/bin/env bash
# Sets up and builds Duomira (see setup.sh), then starts the viewer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" "$top/build"
exec "$top/build/program/duomira"
