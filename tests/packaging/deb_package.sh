#!/usr/bin/env bash
# The Debian package as a user gets it: made with `cpack -G DEB` from the build, checked by
# lintian (no error and no warning), its Depends computed from the shared libraries, every file in
# its standard place, the desktop entry, AppStream metadata, MIME types and manual pages valid, and,
# unpacked into a scratch root with dpkg -x, the snapshot tool and the thumbnailer run from there.
# Usage: deb_package.sh <build dir> <program>...   (the programs the package must carry)
set -euo pipefail
build=$1
shift
programs=("$@")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
app_id=org.duomira.Duomira
here=$(cd "$(dirname "$0")" && pwd)
fixtures=$(cd "$here/../import/fixtures" && pwd)
fixture=$fixtures/cube.obj

(cd "$build" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$scratch"/out/duomira_*.deb)
echo "ok: $(basename "$deb") made"

# Depends from dpkg-shlibdeps: the package of every shared library a program links, with a lower
# bound on its version.
depends=$(dpkg-deb -f "$deb" Depends)
package_of() {  # the package that ships a library, found under either name merged /usr gives it
  local path
  path=$(ldconfig -p | awk -v so="$1" '$1 == so && /x86-64/ {print $NF; exit}')
  [[ -n $path ]] || return 1
  { dpkg -S "$path" || dpkg -S "$(readlink -f "$path")" || dpkg -S "/usr${path#/usr}" ||
    dpkg -S "${path#/usr}"; } 2>/dev/null | head -1 | cut -d: -f1
}
for program in "${programs[@]}"; do
  for so in $(objdump -p "$build/program/$program" | awk '/NEEDED/ {print $2}'); do
    pkg=$(package_of "$so") || fail "no package ships $so, which $program links"
    grep -Eq "(^|, )${pkg//+/\\+} \(>= [^)]+\)" <<<"$depends" ||
      fail "$program links $so from $pkg, which Depends lacks: $depends"
  done
done
# The image format plugins are loaded, not linked, so only the package's own rule names them.
grep -Eq "(^|, )qt6-image-formats-plugins(,|$| )" <<<"$depends" ||
  fail "Depends lacks qt6-image-formats-plugins (TGA, TIFF and WebP textures): $depends"
echo "ok: Depends: $depends"

tags=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -E '^[EW]: ' || true)
[[ -z $tags ]] || fail "lintian reports:"$'\n'"$tags"
echo "ok: lintian reports no error and no warning"

root=$scratch/root
dpkg -x "$deb" "$root"
usr=$root/usr
for f in share/applications/$app_id.desktop share/metainfo/$app_id.metainfo.xml \
         share/mime/packages/duomira.xml share/icons/hicolor/scalable/apps/duomira.svg \
         share/doc/duomira/copyright share/doc/duomira/changelog.gz \
         lib/duomira/DuomiraHelp.html lib/duomira/Models/Sphere.def lib/duomira/Textures/Sphere.png; do
  [[ -s $usr/$f ]] || fail "the package has no /usr/$f"
done
for program in "${programs[@]}"; do
  [[ -x $usr/lib/duomira/$program ]] || fail "the package has no /usr/lib/duomira/$program"
  [[ $(readlink "$usr/bin/$program") == ../lib/duomira/$program ]] || fail "/usr/bin/$program does not link to it"
  [[ -s $usr/share/man/man1/$program.1.gz ]] || fail "the package has no manual page for $program"
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
               "$usr/share/man/man1/$program.1.gz" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "the manual page of $program formats with warnings: $warnings"
done
echo "ok: programs, links, manual pages, data and documents in place"

# Icons: a PNG rendering of each hicolor size, of that size.
for size in 16 22 24 32 48 64 128 256; do
  png=$usr/share/icons/hicolor/${size}x${size}/apps/duomira.png
  [[ $(file -b "$png") == "PNG image data, $size x $size,"* ]] || fail "$png is not a ${size}x${size} PNG"
done
echo "ok: icons"

desktop=$usr/share/applications/$app_id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
grep -qx 'Exec=duomira %F' "$desktop" || fail "the desktop entry does not start duomira with the files"
appstreamcli validate --no-net --no-color "$usr/share/metainfo/$app_id.metainfo.xml" >"$scratch/as.log" 2>&1 ||
  { cat "$scratch/as.log" >&2; fail "appstreamcli rejects the metainfo"; }
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$usr/share/metainfo/$app_id.metainfo.xml" ||
  fail "the metainfo does not launch the desktop entry"
echo "ok: desktop entry and metainfo valid"

# "Open With": every type the entry claims is known to a MIME database made from the system's
# definitions and the package's, and our model files map to ours.
mime=$scratch/mime
mkdir -p "$mime/packages"
cp /usr/share/mime/packages/freedesktop.org.xml "$usr/share/mime/packages/duomira.xml" "$mime/packages/"
XDG_DATA_HOME=$scratch update-mime-database "$mime" 2>"$scratch/mime.log" || { cat "$scratch/mime.log" >&2; fail "update-mime-database failed"; }
[[ ! -s $scratch/mime.log ]] || { cat "$scratch/mime.log" >&2; fail "update-mime-database complains"; }
IFS=';' read -ra types <<<"$(sed -n 's/^MimeType=//p' "$desktop")"
((${#types[@]} > 0)) || fail "the desktop entry claims no MIME type"
for type in "${types[@]}"; do
  [[ -z $type ]] && continue
  grep -qx "$type" "$mime/types" || fail "the desktop entry claims $type, which no MIME definition names"
done
grep -qx '50:model/x-duomira:\*\.def' "$mime/globs2" || fail "*.def is not a Duomira model in the MIME database"
grep -qx '50:model/x-duomira-mesh:\*\.dmesh' "$mime/globs2" || fail "*.dmesh is not a Duomira mesh in the MIME database"
echo "ok: ${#types[@]} MIME types, all defined; *.def is model/x-duomira, *.dmesh model/x-duomira-mesh"

# Run from the unpacked package, from elsewhere, through the link: the data is found beside it.
cd /
stats=$("$usr/bin/duomira-snapshot" --stats Sphere "$scratch/sphere.png")
[[ $stats == "faces=330 triangles=660 "* ]] || fail "the packaged snapshot tool read no Sphere: $stats"
[[ $(file -b "$scratch/sphere.png") == "PNG image data, 673 x 281,"* ]] || fail "no snapshot written"
[[ $("$usr/bin/duomira" --version) == "duomira "* ]] || fail "the packaged duomira does not start"
# An OBJ through the packaged importer, then drawn by the packaged snapshot tool: the importer's own
# libraries come with the package's Depends.
"$usr/bin/duomira-import" --faces 330 "$fixture" "$scratch/imports" >/dev/null || fail "the packaged importer failed"
stats=$("$usr/bin/duomira-snapshot" --stats "$scratch/imports/Models/cube.def" "$scratch/cube.png")
[[ $stats == "faces=6 "* ]] || fail "the imported cube does not draw: $stats"
echo "ok: the packaged programs run from $root"

# The thumbnailer through its entry's command line, as a file manager runs it.
bash "$here/thumbnailer_run.sh" "$usr" "$fixtures"
