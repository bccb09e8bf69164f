#!/usr/bin/env bash
# The packaged thumbnailer as a file manager runs it: the command from its .thumbnailer entry
# with %s, %i and %o filled in, in a clean environment without HOME (as a sandbox runs it), then
# with a cache that must not change. Each model gives a square PNG of the size asked that is not
# blank; a bad file gives status 1 and no file; nothing is written but the output.
# Usage: thumbnailer_run.sh <unpacked /usr> <import fixtures folder>
set -euo pipefail
usr=$1 fixtures=$2
scratch=$(mktemp -d)
trap 'chmod -R u+w "$scratch"; rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

entry=$usr/share/thumbnailers/duomira.thumbnailer
[[ -s $entry ]] || fail "the package has no /usr/share/thumbnailers/duomira.thumbnailer"
[[ $(sed -n 's/^MimeType=//p' "$entry") == $(sed -n 's/^MimeType=//p' "$usr/share/applications/org.duomira.Duomira.desktop") ]] ||
  fail "the thumbnailer entry's MIME types are not the desktop entry's"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[[ -n $exec_line ]] || fail "the thumbnailer entry has no Exec line"

models=$scratch/models
mkdir -p "$models"
cp "$fixtures"/cube.obj "$fixtures"/cube.mtl "$fixtures"/mirrored_bump.gltf "$fixtures"/textured_cube.glb "$models/"
cat >"$models/wedge.stl" <<'STL'
solid wedge
facet normal 0 0 -1
outer loop
vertex 0 0 0
vertex 0 1 0
vertex 1 0 0
endloop
endfacet
facet normal 0 -1 0
outer loop
vertex 0 0 0
vertex 1 0 0
vertex 0 0 1
endloop
endfacet
facet normal -1 0 0
outer loop
vertex 0 0 0
vertex 0 0 1
vertex 0 1 0
endloop
endfacet
facet normal 1 1 1
outer loop
vertex 1 0 0
vertex 0 1 0
vertex 0 0 1
endloop
endfacet
endsolid wedge
STL
printf 'v 0 0 0\nv 1 0 0\nf 1 2 9\n' >"$models/broken.obj"

# The entry's command for one file, each field one argument as the file manager passes them.
# Runs with nothing of our environment but PATH (and what the caller adds).
thumbnail() {  # thumbnail <size> <input> <output> [VAR=value...]
  local size=$1 input=$2 output=$3 args=() word
  shift 3
  for word in $exec_line; do
    case $word in
      %s) args+=("$size") ;;
      %i) args+=("$input") ;;
      %o) args+=("$output") ;;
      *) args+=("$word") ;;
    esac
  done
  (cd "$scratch/work" && env -i PATH="$usr/bin:/usr/bin:/bin" TMPDIR="$scratch/tmp" "$@" "${args[@]}")
}
mkdir -p "$scratch/work" "$scratch/tmp" "$scratch/out"

# Nothing but the output: the temporary folder, the working folder and the models' folder are as before.
untouched() {
  local left
  left=$(find "$scratch/tmp" "$scratch/work" -mindepth 1)
  [[ -z $left ]] || fail "$1 left files behind: $left"
  [[ -z $(find "$models" -newer "$scratch/stamp") ]] || fail "$1 wrote beside the model"
}
not_blank() {  # a picture with something drawn: its brightest pixel is not black
  [[ $(convert "$1" -format '%[fx:maxima]' info:) != 0 ]]
}

touch "$scratch/stamp"
sleep 1  # -newer compares whole seconds on some file systems
model_list=(cube.obj wedge.stl mirrored_bump.gltf textured_cube.glb "$usr/lib/duomira/Models/Sphere.def")
for model in "${model_list[@]}"; do
  [[ $model == /* ]] || model=$models/$model
  for size in 128 256; do
    out=$scratch/out/$(basename "$model")-$size
    thumbnail "$size" "$model" "$out" || fail "the thumbnailer failed for $model at $size"
    [[ $(file -b "$out") == "PNG image data, $size x $size,"* ]] || fail "$model: not a $size x $size PNG: $(file -b "$out")"
    not_blank "$out" || fail "$model: the thumbnail is blank"
    untouched "$model"
  done
done
echo "ok: thumbnails of an OBJ, an STL, a glTF, a GLB and a .def through the entry's command, without HOME"

set +e
thumbnail 128 "$models/broken.obj" "$scratch/out/broken.png" 2>"$scratch/broken.log"
status=$?
set -e
((status == 1)) || fail "a bad file gives status $status, not 1"
[[ ! -e $scratch/out/broken.png ]] || fail "a bad file left an output file"
[[ -s $scratch/broken.log ]] || fail "a bad file gives no reason on stderr"
untouched "a bad file"
echo "ok: a bad file gives status 1, a reason and no file"

# A cache the viewer filled (here the snapshot tool, through the same import) is read and left
# as it was, read-only or not; a model it lacks is still drawn.
cache=$scratch/cache
XDG_CACHE_HOME=$cache "$usr/bin/duomira-snapshot" "$models/cube.obj" "$scratch/filled.png" >/dev/null ||
  fail "the snapshot tool could not fill the cache"
before=$(cd "$cache" && find . -printf '%p %s %T@\n' | sort)
chmod -R a-w "$cache"
for model in cube.obj wedge.stl; do
  out=$scratch/out/cached-$model.png
  thumbnail 128 "$models/$model" "$out" HOME="$scratch/home" XDG_CACHE_HOME="$cache" ||
    fail "the thumbnailer failed for $model with a read-only cache"
  not_blank "$out" || fail "$model: blank with a read-only cache"
  untouched "$model with a read-only cache"
done
[[ $(cd "$cache" && find . -printf '%p %s %T@\n' | sort) == "$before" ]] || fail "the thumbnailer changed the cache"
[[ ! -e $scratch/home ]] || fail "the thumbnailer made a home folder"
echo "ok: a read-only cache is read and left as it was"
