#!/usr/bin/env bash
# Prepares this machine for building and testing Keyloom. Idempotent: a step
# that has nothing to do prints nothing.
#   - Debian packages (cross compiler and linker, Wine, Xvfb with a small window
#     manager and an input tool for the tests on an X display, Tcl, GoogleTest, CMake, Ninja, Python,
#     the outside readers that check the exported files, and the Markdown
#     reader that turns the user's guide into the program folder's help page,
#     the host compiler and openssl that tools/guess-rate and its test use, and the
#     file system in user space that a test pulls out like a disk)
#   - SQLite's amalgamation made once from Debian sources into the dependency
#     cache (the build compiles it), and the JPEG library built there once
#     with the cross compiler
#   - the build's own Wine prefixes (null graphics driver for tests, X11 for runs)
# The libraries and the prefixes do not depend on each other and are made at
# the same time. "--packages", "--libraries" and "--prefixes" make only those:
# scripts/test.sh makes the libraries while the build is configured and the
# prefixes while it builds.
#   scripts/setup.sh [--packages | --libraries | --prefixes]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

packages=1 libraries=1 prefixes=1
case ${1:-} in
  "") ;;
  --packages) libraries=0 prefixes=0 ;;
  --libraries) packages=0 prefixes=0 ;;
  --prefixes) packages=0 libraries=0 ;;
  *) usage_exit ;;
esac

step() { echo "setup: $*" >&2; }

# --- Debian packages -------------------------------------------------------
install_packages() {
  local PKGS=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 xvfb xauth openbox xdotool
    x11-apps x11-utils imagemagick tcl googletest cmake ninja-build ccache time dpkg-dev make gcc
    python3 fonts-wine lld python3-xlrd python3-olefile libxml2-utils xsltproc
    python3-markdown g++ openssl bindfs)
  # One query for them all: a query a package took three seconds of the set-up.
  local missing=() p installed
  installed=$(dpkg-query -W -f='${db:Status-Status} ${Package}\n' "${PKGS[@]}" 2>/dev/null |
    sed -n 's/^installed //p') || true
  for p in "${PKGS[@]}"; do
    grep -qxF -- "$p" <<<"$installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    step "installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq >/dev/null
    apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
}

# --- source packages -------------------------------------------------------
ensure_deb_src() {
  if grep -rqs -E '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return
  fi
  step "adding a deb-src entry for the Debian suite"
  local suite
  suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
  cat >/etc/apt/sources.list.d/keyloom-src.sources <<SRC
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $suite $suite-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  apt-get update -qq >/dev/null
}

fetched() { [[ -f "$KEYLOOM_CACHE/src/$1/.fetched" ]]; }

fetch_source() { # package -> prints the unpacked source directory
  local pkg=$1 dir="$KEYLOOM_CACHE/src/$1"
  if ! fetched "$pkg"; then
    ensure_deb_src
    step "fetching the $pkg source package"
    rm -rf "$dir" && mkdir -p "$dir"
    # Marked as fetched only when it unpacked, so a failed download is retried next time.
    if ! (cd "$dir" && apt-get source -qq --download-only "$pkg" >/dev/null 2>&1 &&
      dpkg-source -q -x --skip-patches ./*.dsc tree >/dev/null 2>&1); then
      rm -rf "$dir"
      echo "setup: could not fetch the $pkg source package" >&2
      return 1
    fi
    touch "$dir/.fetched"
  fi
  echo "$dir/tree"
}

DEPS="$KEYLOOM_CACHE/deps"

# SQLite's amalgamation (one C file and its headers) is made here once; the
# build compiles it with the options it wants (CMakeLists.txt), beside the rest.
sqlite_wanted() { [[ ! -f "$DEPS/sqlite/src/sqlite3.c" ]]; }

build_sqlite() { # source
  local src=$1 work="$KEYLOOM_CACHE/build/sqlite"
  step "making the SQLite amalgamation"
  rm -rf "$work" && mkdir -p "$work"
  # Generated natively (it needs tclsh). The amalgamation needs nothing the
  # configure step finds out about this machine: the source's plain Linux
  # makefile makes the same file, byte for byte, in a sixth of the time (the
  # configure step alone took twenty seconds of a fresh machine's set-up). A
  # source without that makefile is configured first.
  if [[ -f $src/Makefile.linux-gcc ]]; then
    (cd "$work" && make -s -f "$src/Makefile.linux-gcc" TOP="$src" sqlite3.c >/dev/null 2>&1)
  else
    (cd "$work" && "$src/configure" --disable-tcl >/dev/null && make -s sqlite3.c >/dev/null 2>&1)
  fi
  rm -rf "$DEPS/sqlite/src.new" && mkdir -p "$DEPS/sqlite/src.new"
  cp "$work/sqlite3.c" "$work/sqlite3.h" "$work/sqlite3ext.h" "$DEPS/sqlite/src.new/"
  rm -rf "$DEPS/sqlite/src" && mv "$DEPS/sqlite/src.new" "$DEPS/sqlite/src"
}

jpeg_wanted() { [[ ! -f "$DEPS/jpeg/lib/libjpeg.a" ]]; }

build_jpeg() { # source
  local src=$1 work="$KEYLOOM_CACHE/build/jpeg"
  step "building the JPEG library with the cross compiler"
  rm -rf "$work" && mkdir -p "$work"
  cmake -S "$src" -B "$work" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$KEYLOOM_ROOT/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$DEPS/jpeg" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF \
    -DWITH_JPEG8=ON -DREQUIRE_SIMD=OFF -Wno-dev >/dev/null
  cmake --build "$work" --target jpeg-static >/dev/null
  mkdir -p "$DEPS/jpeg/lib" "$DEPS/jpeg/include"
  cp "$work/libjpeg.a" "$DEPS/jpeg/lib/"
  cp "$work/jconfig.h" "$src/jpeglib.h" "$src/jmorecfg.h" "$src/jerror.h" "$DEPS/jpeg/include/"
}

# --- Wine prefixes ---------------------------------------------------------
make_prefix() { # prefix graphics-driver
  local prefix=$1 driver=$2
  [[ -f "$prefix/.keyloom-ready" ]] && return
  step "creating the Wine prefix $prefix ($driver graphics)"
  mkdir -p "$prefix"
  WINEPREFIX="$prefix" WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1 </dev/null || true
  WINEPREFIX="$prefix" wineserver -w
  set_graphics_driver "$prefix" "$driver"
  touch "$prefix/.keyloom-ready"
}

# Window caption buttons are drawn with the symbol font, which a new prefix
# does not find by itself: the run prefix gets Wine's own copy in its Fonts
# folder (also a prefix made before this step existed).
symbol_font() { # prefix
  local prefix=$1 font=/usr/share/wine/fonts/marlett.ttf
  [[ -f "$prefix/drive_c/windows/Fonts/marlett.ttf" || ! -f $font ]] && return
  step "installing the symbol font in $prefix"
  cp "$font" "$prefix/drive_c/windows/Fonts/"
}

# A test program that crashes must fail at once. By default Wine starts its
# debugger on a crash, which can hold the test until CTest's timeout; in the
# test prefix no debugger starts (both registry views, so 32-bit helpers too).
# Applied once per prefix, also to prefixes made before this step existed.
no_crash_debugger() { # prefix
  local prefix=$1 key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug'
  [[ -f "$prefix/.keyloom-no-debugger" ]] && return
  step "turning the crash debugger off in $prefix"
  local view
  for view in 64 32; do
    WINEPREFIX="$prefix" wine reg add "$key" /v Debugger /d false /f /reg:$view >/dev/null 2>&1 </dev/null
    WINEPREFIX="$prefix" wine reg add "$key" /v Auto /d 1 /f /reg:$view >/dev/null 2>&1 </dev/null
  done
  WINEPREFIX="$prefix" wineserver -w
  touch "$prefix/.keyloom-no-debugger"
}

# Each prefix has its own wine server, so the two are made side by side.
test_prefix() {
  make_prefix "$KEYLOOM_WINE_TEST" null
  no_crash_debugger "$KEYLOOM_WINE_TEST"
}
run_prefix() {
  make_prefix "$KEYLOOM_WINE_RUN" x11
  symbol_font "$KEYLOOM_WINE_RUN"
}

# --- the steps -------------------------------------------------------------
# Runs each step (a function) in a process of its own and waits for them all;
# fails when any failed, once all have ended.
side_by_side() { # step...
  local pids=() pid failed=0 fn
  for fn in "$@"; do
    (set -e; "$fn") &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
  done
  return $failed
}

steps=()
if ((packages)); then
  install_packages
fi
if ((libraries)); then
  mkdir -p "$DEPS"
  # Each library is fetched and built in a step of its own, side by side with
  # the other; the deb-src entry both may need is added first, once.
  if { sqlite_wanted && ! fetched sqlite3; } || { jpeg_wanted && ! fetched libjpeg-turbo; }; then
    ensure_deb_src
  fi
  if sqlite_wanted; then
    sqlite() {
      local src
      src=$(fetch_source sqlite3)
      build_sqlite "$src"
    }
    steps+=(sqlite)
  fi
  if jpeg_wanted; then
    jpeg() {
      local src
      src=$(fetch_source libjpeg-turbo)
      build_jpeg "$src"
    }
    steps+=(jpeg)
  fi
fi
if ((prefixes)); then
  steps+=(test_prefix run_prefix)
fi
((${#steps[@]} == 0)) || side_by_side "${steps[@]}"
