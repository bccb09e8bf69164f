#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks the layout a desktop user gets: the
# program's directory under lib/duomira, links in bin that find their data through the link,
# the desktop entry and the icon.
# Usage: install_layout.sh <build dir>
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
for f in lib/duomira/duomira lib/duomira/duomira-snapshot lib/duomira/duomira-import lib/duomira/DuomiraHelp.html \
         lib/duomira/Models/Sphere.def lib/duomira/Textures/Sphere.png \
         share/applications/org.duomira.Duomira.desktop share/icons/hicolor/scalable/apps/duomira.svg; do
  [[ -e $prefix/$f ]] || fail "$f is not installed"
done
[[ -L $prefix/bin/duomira && $(readlink -f "$prefix/bin/duomira") == "$prefix/lib/duomira/duomira" ]] ||
  fail "bin/duomira does not link to the program's directory"
grep -qx 'Exec=duomira %F' "$prefix/share/applications/org.duomira.Duomira.desktop" || fail "the desktop entry does not start duomira"

# Started through the link from elsewhere, the program still finds its models and textures.
cd /
stats=$("$prefix/bin/duomira-snapshot" --stats Cube "$prefix/cube.png")
[[ $stats == "faces=6 triangles=12 "* ]] || fail "the linked snapshot tool read no Cube: $stats"
[[ -s $prefix/cube.png ]] || fail "no snapshot written"
# The importer through its link: a fixture into a folder laid out like the program's directory.
fixture=$(cd "$(dirname "$0")/../import/fixtures" && pwd)/cube.obj
"$prefix/bin/duomira-import" "$fixture" "$prefix/imports" >/dev/null || fail "the linked importer failed"
[[ -s $prefix/imports/Models/cube.dmesh && -s $prefix/imports/Textures/cube.png ]] || fail "no import written"
echo "ok: installed layout under $prefix"
