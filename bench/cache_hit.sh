#!/usr/bin/env bash
# A cache hit, whole process and stage by stage, on the 1 M-triangle OBJ and STL of the import
# benchmarks, on one core: duomira-snapshot on the file with its import cached (and the source's
# hash in the memo), the same tool on the cached mesh file itself, the tool on the shipped Cube
# (the process, the device and the picture's file without a big model), and cache_hit_split's
# stages in one process (the lookup, the mesh file's read and check, the view's load, the frame,
# the frame's figures the tool asks for).
# The hit's extra cost over its frame is the first row less the split's frame. With a baseline
# build (another checkout's build folder) its snapshot tool's hit and Cube are timed in the same
# hyperfine run, each tool with a cache of its own (the key names the importer), and its split too.
# Usage: bench/cache_hit.sh <build-dir> [core] [runs] [baseline-build-dir]
#        e.g. bench/cache_hit.sh build 4    or    bench/cache_hit.sh build 5 10 ../main/build
set -euo pipefail
build=$(cd "${1:?build dir}" && pwd)
core=${2:-4}
runs=${3:-8}
baseline=${4:+$(cd "$4" && pwd)}
command -v hyperfine >/dev/null || { echo "cache_hit.sh: hyperfine is not installed" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/make_import_inputs" "$work"
snapshot=$build/program/duomira-snapshot
pin="taskset -c $core"
export QT_QPA_PLATFORM=offscreen XDG_CACHE_HOME=$work/cache
imports=$XDG_CACHE_HOME/duomira/imports
sleep 3  # the memo keeps no hash of a file changed in the last two seconds
base_cache=$work/base-cache
base=()
for file in sphere-1m.obj ellipsoid-1m.stl; do
  "$snapshot" "$work/$file" "$work/pair.png" >/dev/null  # imports it and keeps its hash
  mesh=$(ls -t "$imports"/*/Models/Model.dmesh | head -1)  # the entry just made
  if [[ -n $baseline ]]; then
    XDG_CACHE_HOME=$base_cache "$baseline/program/duomira-snapshot" "$work/$file" "$work/base.png" >/dev/null
    cmp -s "$work/pair.png" "$work/base.png" && echo "the baseline wrote the same picture" ||
      echo "the baseline's picture differs"
    sleep 3
    base=(-n "baseline: snapshot $file, cache hit"
      "env XDG_CACHE_HOME=$base_cache $pin $baseline/program/duomira-snapshot $work/$file $work/base.png"
      -n "baseline: snapshot of Cube" "$pin $baseline/program/duomira-snapshot Cube $work/base.png")
  fi
  hyperfine -N --warmup 1 --runs "$runs" \
    -n "snapshot $file, cache hit" "$pin $snapshot $work/$file $work/pair.png" \
    -n "snapshot of its cached mesh file" "$pin $snapshot $mesh $work/pair.png" \
    -n "snapshot of Cube" "$pin $snapshot Cube $work/pair.png" "${base[@]}"
  echo "stages of the hit on $file, milliseconds:"
  $pin "$build/bench/cache_hit_split" "$work/$file" "$imports" "$runs"
  if [[ -n $baseline ]]; then
    echo "the baseline's stages:"
    XDG_CACHE_HOME=$base_cache $pin "$baseline/bench/cache_hit_split" "$work/$file" "$base_cache/duomira/imports" "$runs"
  fi
done
