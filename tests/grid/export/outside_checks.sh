#!/usr/bin/env bash
# Checks the files the export tests wrote with readers from outside the
# project, each only where it is installed. Exits 77 (skipped) when none is.
#   outside_checks.sh <folder of written files>
set -uo pipefail
dir=${1:?folder}
ran=0 failed=0

# Compound files: each opens without a reported defect, and its "Workbook"
# stream holds exactly the bytes the test wrote (kept beside it as .bin).
# Debian's reader lives with the system's Python, which may not be first on PATH.
py=
for candidate in /usr/bin/python3 python3; do
  if command -v "$candidate" >/dev/null && "$candidate" -c 'import olefile' 2>/dev/null; then
    py=$candidate
    break
  fi
done
if [[ -n $py ]]; then
  ran=1
  for xls in "$dir"/*.xls; do
    [[ -e "$xls" ]] || continue
    if ! "$py" - "$xls" "${xls%.xls}.bin" <<'PY'; then
import sys, olefile
path, expected = sys.argv[1], sys.argv[2]
ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
data = ole.openstream("Workbook").read()
with open(expected, "rb") as f:
    want = f.read()
sys.exit(0 if data == want else 1)
PY
      echo "outside check failed: $xls" >&2
      failed=1
    fi
  done
fi

# XML documents and their style sheets are well-formed, and HTML pages parse,
# each without a single message; the reader is quiet only when all is well.
quiet() {  # command...: fails when the command fails or says anything
  local said
  said=$("$@" 2>&1) || { printf '%s\n' "$said" >&2; return 1; }
  [[ -z $said ]] || { printf '%s\n' "$said" >&2; return 1; }
}
if command -v xmllint >/dev/null; then
  ran=1
  while IFS= read -r -d '' file; do
    quiet xmllint --noout "$file" || { echo "outside check failed: $file" >&2; failed=1; }
  done < <(find "$dir" -type f \( -name '*.xml' -o -name '*.xsl' \) -print0)
  while IFS= read -r -d '' file; do
    quiet xmllint --html --noout "$file" || { echo "outside check failed: $file" >&2; failed=1; }
  done < <(find "$dir" -type f -name '*.html' -print0)
  # Each style sheet applied to its document gives a page that parses.
  if command -v xsltproc >/dev/null; then
    while IFS= read -r -d '' xml; do
      base=$(basename "$xml")
      xsl="$(dirname "$xml")/${base//[^A-Za-z0-9 _-]/_}.xsl"
      [[ -f "$xsl" ]] || continue
      page=$(xsltproc "$xsl" "$xml" 2>&1) &&
        quiet xmllint --html --noout - <<<"$page" ||
        { echo "outside check failed: $xsl applied to $xml" >&2; failed=1; }
    done < <(find "$dir" -type f -name '*.xml' -print0)
  fi
fi

((ran)) || { echo "no outside reader installed"; exit 77; }
exit $failed
