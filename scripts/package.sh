#!/usr/bin/env bash
# Makes the small program folder for a person who just wants to use Keyloom:
# keyloom.exe and the two libraries it loads (ODA323x.DLL, KLDAO35.DLL), without
# their debug information, ready to copy to a Windows machine or to run under
# Wine, and the user's help beside them (guide.html with its pictures in
# guide-pictures\, made by tools/make-guide). The build's own keyloom.exe
# carries its debug information and is about five times larger.
#   scripts/package.sh [--no-build] [folder]
# The folder (default: build/Keyloom) is made when missing. Only the three
# program files and the help in it are replaced: a database, settings, log or
# backups that the program keeps beside itself stay. --no-build takes the program as
# the last build left it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

build=1
if [[ ${1:-} == --no-build ]]; then
  build=0
  shift
fi
(($# <= 1)) && [[ ${1:-} != -* ]] || usage_exit
folder=${1:-$KEYLOOM_BUILD/Keyloom}
files=(keyloom.exe ODA323x.DLL KLDAO35.DLL)
source_dir=$KEYLOOM_BUILD/app

if ((build)); then
  "$KEYLOOM_ROOT/scripts/setup.sh"
  "$KEYLOOM_ROOT/scripts/build.sh" --target keyloom
fi
for name in "${files[@]}"; do
  [[ -f $source_dir/$name ]] || { echo "package: no $source_dir/$name (build it first)" >&2; exit 1; }
done
mkdir -p "$folder"
if [[ $(cd "$folder" && pwd -P) == $(cd "$source_dir" && pwd -P) ]]; then
  echo "package: $folder is the build's own program folder; choose another" >&2
  exit 1
fi

# Each file is stripped under a work name and then put in place in one rename,
# so the folder never holds half a program.
for name in "${files[@]}"; do
  work=$folder/.$name.part
  cp "$source_dir/$name" "$work"
  x86_64-w64-mingw32-strip --strip-all "$work"
  chmod 755 "$work"
  mv -f "$work" "$folder/$name"
done
# The help is made by the system's Python, which has the Markdown reader the
# set-up installs.
python=/usr/bin/python3
[[ -x $python ]] || python=python3
"$python" "$KEYLOOM_ROOT/tools/make-guide" "$folder"
echo "package: $(cd "$folder" && pwd) holds:"
(cd "$folder" && ls -l "${files[@]}" guide.html guide-pictures/* |
  awk '{printf "  %-30s %6.2f MB\n", $NF, $5 / 1048576}')
