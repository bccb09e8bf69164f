#!/usr/bin/env bash
# Whole-process import of 1 M-triangle files on one core, cache empty, by hyperfine in one
# session: duomira-import alone (with its simplified levels, and without them as the snapshot
# tool's cache runs it), duomira-snapshot's first picture with the import cache empty
# and with it filled (the cache hit), and, when it is installed, f3d --output (the peer viewer:
# reading, then drawing with Mesa's llvmpipe) on the same file and core. Quote ratios of means.
# The cache hit runs twice: with the hash memo the warm-up left (a new process finds the source's
# hash without reading it), and with the memo removed before each run (the source read and hashed
# again, as a hit without a memo does); their ratio is the memo's gain.
# Usage: bench/import_whole_process.sh <build-dir> [core] [runs]    e.g. bench/import_whole_process.sh build 13
# FILES="ellipsoid-1m.stl sphere-1m.obj" limits the run to those of the four inputs.
# BASELINE=<another build-dir> adds that build's snapshot tool with the cache empty, in the same
# session, for a before-and-after ratio measured side by side.
# Both programs run under one virtual X server started for the session (f3d needs a display;
# the snapshot tool draws offscreen), so neither pays for a server's start.
set -euo pipefail
build=$(cd "${1:?build dir}" && pwd)
core=${2:-13}
runs=${3:-5}
command -v hyperfine >/dev/null || { echo "import_whole_process.sh: hyperfine is not installed" >&2; exit 2; }
if [[ -z ${DISPLAY:-} ]] && command -v f3d >/dev/null; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/make_import_inputs" "$work"
pin="taskset -c $core"
import=$build/program/duomira-import snapshot=$build/program/duomira-snapshot
export QT_QPA_PLATFORM=offscreen

for file in ${FILES:-ellipsoid-1m.stl sphere-1m.obj sphere-1m-ascii.ply sphere-1m-binary.ply}; do
  in=$work/$file
  cache=$work/cache-$file
  args=(--warmup 1 --runs "$runs" --export-markdown "$work/$file.md")
  args+=(-n "duomira-import $file" --prepare "rm -rf '$work/out'" "$pin '$import' '$in' '$work/out'")
  # As the snapshot tool's cache runs it: the mesh without its simplified levels.
  args+=(-n "duomira-import --no-levels $file" --prepare "rm -rf '$work/out'"
         "$pin '$import' --no-levels '$in' '$work/out'")
  args+=(-n "duomira-snapshot $file, cache empty" --prepare "rm -rf '$cache'"
         "XDG_CACHE_HOME='$cache' $pin '$snapshot' '$in' '$work/pair.png'")
  # The warm-up run fills the cache; every timed run is a hit.
  args+=(-n "duomira-snapshot $file, cache hit" --prepare "true"
         "XDG_CACHE_HOME='$cache-hit' $pin '$snapshot' '$in' '$work/pair.png'")
  args+=(-n "duomira-snapshot $file, cache hit, no hash memo" --prepare "rm -f '$cache-hit/duomira/imports/.hashes'"
         "XDG_CACHE_HOME='$cache-hit' $pin '$snapshot' '$in' '$work/pair.png'")
  if [[ -n ${BASELINE:-} ]]; then
    args+=(-n "baseline duomira-snapshot $file, cache empty" --prepare "rm -rf '$cache'"
           "XDG_CACHE_HOME='$cache' $pin '$(cd "$BASELINE" && pwd)/program/duomira-snapshot' '$in' '$work/pair.png'")
  fi
  if command -v f3d >/dev/null; then
    args+=(-n "f3d --output $file" --prepare "true" "$pin f3d --output '$work/f3d.png' '$in'")
  fi
  hyperfine "${args[@]}"
  cat "$work/$file.md"
done
