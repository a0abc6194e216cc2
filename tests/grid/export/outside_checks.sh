#!/usr/bin/env bash
# Checks the files the export tests wrote with readers from outside the
# project. The set-up installs the compound-file and workbook readers for
# Python, xmllint and xsltproc; a missing one fails the check, so that it is
# never skipped unseen. The office suite's converter is used where installed.
#   outside_checks.sh <folder of written files>
set -uo pipefail
dir=${1:?folder}
failed=0

# Debian's readers live with the system's Python, which may not be first on PATH.
python_with() { # module -> prints a Python that has it
  local candidate
  for candidate in /usr/bin/python3 python3; do
    if command -v "$candidate" >/dev/null && "$candidate" -c "import $1" 2>/dev/null; then
      echo "$candidate"
      return 0
    fi
  done
  echo "outside check failed: no Python with the module $1 (scripts/setup.sh installs it)" >&2
  return 1
}
require() { # command
  command -v "$1" >/dev/null && return 0
  echo "outside check failed: $1 is not installed (scripts/setup.sh installs it)" >&2
  return 1
}
checked=0
checked_one() { checked=$((checked + 1)); }

# Compound files: each opens without a reported defect, and its "Workbook"
# stream holds exactly the bytes the test wrote (kept beside it as .bin).
if ! py=$(python_with olefile); then
  failed=1
else
  for xls in "$dir"/*.xls; do
    [[ -e "$xls" ]] || continue
    checked_one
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

# Workbooks: each workbook with an expected table (<name>.expect: the sheet name, then lines
# "<row> <column> <kind> <value>", texts as hex of their UTF-8) opens, and its
# sheet name, cell types and values are those of the table.
if ! py=$(python_with xlrd); then
  failed=1
else
  for expect in "$dir"/*.expect; do
    [[ -e "$expect" ]] || continue
    checked_one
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

# Delimited text files: each file with expected rows (<name>.textexpect: a line
# per row, its values as hex of their bytes separated by commas) reads back
# through Python's own delimited-text reader, tab-separated, row for row.
if ! py=$(python_with csv); then
  failed=1
else
  for expect in "$dir"/*.textexpect; do
    [[ -e "$expect" ]] || continue
    checked_one
    if ! "$py" - "${expect%.textexpect}.txt" "$expect" <<'PY'; then
import csv, sys
path, expect = sys.argv[1], sys.argv[2]
# The file is in the system code page; latin-1 keeps every byte as it is.
with open(path, newline="", encoding="latin-1") as f:
    rows = [[v.encode("latin-1").hex() for v in row] for row in csv.reader(f, delimiter="\t")]
with open(expect, encoding="ascii") as f:
    want = [line.split(",") for line in f.read().splitlines()]
if rows != want:
    print("%s: read back %r, not %r" % (path, rows, want), file=sys.stderr)
    sys.exit(1)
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
  for expect in "$dir"/*.csvexpect; do
    [[ -e "$expect" ]] || continue
    checked_one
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
require xmllint || failed=1
require xsltproc || failed=1
if command -v xmllint >/dev/null; then
  while IFS= read -r -d '' file; do
    checked_one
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

if ((checked == 0)); then
  echo "outside check failed: no written file found in $dir" >&2
  failed=1
fi
((failed)) || echo "outside checks: $checked files read back by outside readers"
exit $failed
