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

# Workbooks: where Debian's spreadsheet reader for Python is installed, each
# workbook with an expected table (<name>.expect: the sheet name, then lines
# "<row> <column> <kind> <value>", texts as hex of their UTF-8) opens, and its
# sheet name, cell types and values are those of the table.
py=
for candidate in /usr/bin/python3 python3; do
  if command -v "$candidate" >/dev/null && "$candidate" -c 'import xlrd' 2>/dev/null; then
    py=$candidate
    break
  fi
done
if [[ -n $py ]]; then
  ran=1
  for expect in "$dir"/*.expect; do
    [[ -e "$expect" ]] || continue
    if ! "$py" - "${expect%.expect}.xls" "$expect" <<'PY'; then
import sys, xlrd
path, expect = sys.argv[1], sys.argv[2]
book = xlrd.open_workbook(path)
sheet = book.sheet_by_index(0)
with open(expect, encoding="ascii") as f:
    lines = f.read().splitlines()
problems = []
name = bytes.fromhex(lines[0].split("\t")[1]).decode("utf-8")
if sheet.name != name:
    problems.append("sheet name %r" % sheet.name)
kinds = {"text": xlrd.XL_CELL_TEXT, "number": xlrd.XL_CELL_NUMBER,
         "date": xlrd.XL_CELL_DATE, "bool": xlrd.XL_CELL_BOOLEAN}
for line in lines[1:]:
    row, col, kind, value = line.split("\t")
    cell = sheet.cell(int(row), int(col))
    if cell.ctype != kinds[kind]:
        problems.append("%s,%s: type %d, not %s" % (row, col, cell.ctype, kind))
        continue
    if kind == "text":
        ok = cell.value == bytes.fromhex(value).decode("utf-8")
    else:
        ok = float(cell.value) == float(value)
    if not ok:
        problems.append("%s,%s: value %r" % (row, col, cell.value))
for p in problems:
    print(path + ": " + p, file=sys.stderr)
sys.exit(1 if problems else 0)
PY
      echo "outside check failed: $expect" >&2
      failed=1
    fi
  done
fi

# Workbooks: where the office suite's spreadsheet program is installed, each
# workbook with a list of texts (<name>.csvexpect) converts to CSV, and the
# CSV holds every text of the list.
if command -v soffice >/dev/null; then
  ran=1
  for expect in "$dir"/*.csvexpect; do
    [[ -e "$expect" ]] || continue
    xls=${expect%.csvexpect}.xls
    out=$(mktemp -d)
    soffice -env:UserInstallation="file://$out/profile" --headless --convert-to csv \
      --outdir "$out" "$xls" >/dev/null 2>&1
    csv="$out/$(basename "${xls%.xls}").csv"
    if [[ ! -s "$csv" ]]; then
      echo "outside check failed: $xls did not convert" >&2
      failed=1
    else
      while IFS= read -r text; do
        [[ -z "$text" ]] && continue
        if ! grep -qF -- "$text" "$csv"; then
          echo "outside check failed: $xls: no \"$text\" in its CSV" >&2
          failed=1
        fi
      done <"$expect"
    fi
    rm -rf "$out"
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
