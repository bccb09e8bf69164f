#!/usr/bin/env bash
# Stands in for duomira-import in the runner's tests. Called as the viewer calls the importer,
#   fake_import.sh [options] --name NAME INPUT OUTDIR
# it appends its arguments to $FAKE_IMPORT_LOG and then does what the input's first line says:
#   ok       writes OUTDIR/Models/NAME.def (the shipped Cube, naming NAME.png) and the texture;
#            with --sources FILE, an empty FILE: it read no other file
#   warn     the same, printing the importer's stages and a warning on stderr as it goes
#   sides A B...  the same, and lists the files A, B... (beside INPUT) in FILE as having been read
#   fail     the importer's one-line message on stderr, status 1
#   crash    part of the output, then dies of SIGSEGV
#   empty    status 0 without writing anything
#   replace  puts another file (an "ok" one) in INPUT's place by a rename, then writes the model
#   rewrite  rewrites INPUT where it is as an "ok" file, then writes the model
#   hang     makes a working folder under $TMPDIR (named in INPUT.tmp-folder), as the importer
#            does, starts writing, starts a helper of its own that writes later, puts its pid in
#            INPUT.pid (whole, by a rename), then waits until killed
# `fake_import.sh --formats` lists three formats and a line that is not an extension.
set -u
if [[ ${1:-} == --formats ]]; then
  printf 'obj\tWavefront Object\n.STL\tStereolithography; ascii or binary\nbad pattern\tnever listed\nglb\n'
  exit 0
fi
echo "$*" >>"${FAKE_IMPORT_LOG:-/dev/null}"
name=Model sources=
while (($# > 2)); do
  [[ $1 == --name ]] && name=$2
  [[ $1 == --sources ]] && sources=$2
  shift
done
input=$1 out=$2
mode=$(head -n 1 "$input")

write_model() {
  mkdir -p "$out/Models" "$out/Textures"
  sed "1s/.*/\"$name.png\"/" "$FAKE_IMPORT_CUBE/Models/Cube.def" >"$out/Models/$name.def"
  cp "$FAKE_IMPORT_CUBE/Textures/Cube.png" "$out/Textures/$name.png"
}

case $mode in
  ok*) write_model; [[ -z $sources ]] || : >"$sources" ;;
  warn)
    printf 'duomira-import: reading...\nduomira-import: warning: texture wood.tga cannot be decoded\n' >&2
    write_model; [[ -z $sources ]] || : >"$sources" ;;
  sides*) write_model; [[ -z $sources ]] || printf '%s\n' ${mode#sides} >"$sources" ;;
  fail) echo "duomira-import: could not read $input (no triangles)" >&2; exit 1 ;;
  crash) mkdir -p "$out/Models"; echo partial >"$out/Models/$name.def"; kill -SEGV $$ ;;
  empty) ;;
  replace) printf 'ok\n# another file\n' >"$input.new" && mv "$input.new" "$input"; write_model ;;
  rewrite) printf 'ok\n# rewritten\n' >"$input"; write_model ;;
  hang)
    mktemp -d -t duomira-import-XXXXXX >"$input.tmp-folder"
    mkdir -p "$out/Models"
    (sleep 0.5; mkdir -p "$out/Textures") &
    echo $$ >"$input.tmp" && mv "$input.tmp" "$input.pid"
    while :; do sleep 0.1; done ;;
esac
