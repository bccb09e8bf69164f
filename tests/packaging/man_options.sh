#!/usr/bin/env bash
# A manual page against its program: the page formats without a warning, and the options named in
# its OPTIONS section (the line after each .TP) are exactly the options the program's --help prints.
# Usage: man_options.sh <program> <page.1>
set -euo pipefail
program=$1 page=$2
name=$(basename "$program")
fail=0

# Every -x and --long-name that starts a word (not the hyphen inside "cross-eyed" or a path).
options_in() { grep -oE '(^|[^[:alnum:]-])--?[[:alpha:]][[:alnum:]-]*' | sed -E 's/^[^-]+//' | sort -u; }

help=$("$program" --help) || { echo "FAIL: $name --help exited with status $?" >&2; exit 1; }
from_help=$(options_in <<<"$help")
from_page=$(awk '/^\.SH /{in_options = ($2 == "OPTIONS")} in_options && after_tp {print} {after_tp = ($0 == ".TP")}' \
              "$page" | sed 's/\\-/-/g' | options_in)
[[ -n $from_page ]] || { echo "FAIL: $page names no option under .SH OPTIONS" >&2; exit 1; }

while read -r option; do
  [[ -z $option ]] && continue
  echo "FAIL: $name --help lists $option, but $page has no .TP entry for it under OPTIONS" >&2
  fail=1
done < <(comm -23 <(echo "$from_help") <(echo "$from_page"))
while read -r option; do
  [[ -z $option ]] && continue
  echo "FAIL: $page documents $option, but $name --help does not list it" >&2
  fail=1
done < <(comm -13 <(echo "$from_help") <(echo "$from_page"))

warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
[[ -z $warnings ]] || { echo "FAIL: $page formats with warnings:" >&2; echo "$warnings" >&2; fail=1; }

((fail == 0)) && echo "ok: $page documents exactly $(echo $from_help)"
exit $fail
