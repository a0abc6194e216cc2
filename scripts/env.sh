# Shared settings of the Keyloom scripts; sourced, not run.
KEYLOOM_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
KEYLOOM_CACHE=${KEYLOOM_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/keyloom}
KEYLOOM_BUILD=${KEYLOOM_BUILD:-$KEYLOOM_ROOT/build}
KEYLOOM_WINE_TEST=${KEYLOOM_WINE_TEST:-$KEYLOOM_CACHE/wine-test}
KEYLOOM_WINE_RUN=${KEYLOOM_WINE_RUN:-$KEYLOOM_CACHE/wine-run}
# tools/screenshot's own prefix: it ends its wine server, never the run prefix's.
KEYLOOM_WINE_SHOT=${KEYLOOM_WINE_SHOT:-$KEYLOOM_CACHE/wine-screenshot}
# One prefix per test (see wine-test.sh), made from the test prefix.
KEYLOOM_WINE_TESTS=${KEYLOOM_WINE_TESTS:-$KEYLOOM_CACHE/wine-tests}
export KEYLOOM_ROOT KEYLOOM_CACHE KEYLOOM_BUILD KEYLOOM_WINE_TEST KEYLOOM_WINE_RUN KEYLOOM_WINE_SHOT
export KEYLOOM_WINE_TESTS
export WINEDEBUG=${WINEDEBUG:--all}
# Compiler cache shared by every checkout on this machine (CI clones anew each run):
# paths below the checkout are hashed relative to it.
export CCACHE_DIR=${CCACHE_DIR:-$KEYLOOM_CACHE/ccache}
export CCACHE_BASEDIR="$KEYLOOM_ROOT"
export CCACHE_NOHASHDIR=true
# Room for a few configurations of the whole tree (a cold build stores about 2 GB).
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}
# Precompiled headers: ccache hashes the header's contents, not its defines or
# time stamps; the header is written just before the sources that use it.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
# The files a compile read are taken from its own dependency list (every compile
# writes one for the build tool) instead of a preprocessor run before it: on a
# miss, as in every cold build, that run read all the precompiled header's
# headers again for each unit, about two seconds each.
export CCACHE_DEPEND=${CCACHE_DEPEND:-true}

# Sets a prefix's graphics driver. A Wine server session's first program boots
# the session, and the desktop it starts reads the driver then, before that
# program's own work: a value written in the session that is to use it comes
# too late. So it is written in a session of its own, which saves it as it
# ends; every later session's desktop uses it. No server may be running in the
# prefix.
set_graphics_driver() { # prefix driver
  WINEPREFIX=$1 wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d "$2" /f \
    >/dev/null 2>&1 </dev/null
  WINEPREFIX=$1 wineserver -w
}

# True when display number N may be another X server's: a lock file names a
# live process, or its socket file exists (a server started with
# "-nolisten local" has no abstract socket, so a server that looks only at
# sockets takes its number and replaces its socket file).
x_display_held() { # N
  local pid
  [[ -e /tmp/.X11-unix/X$1 ]] && return 0
  [[ -e /tmp/.X$1-lock ]] || return 1
  pid=$(tr -dc 0-9 </tmp/.X$1-lock 2>/dev/null)
  # A lock that cannot be read is held; a stale one the server removes itself.
  [[ -z $pid ]] || kill -0 "$pid" 2>/dev/null
}

# Starts a private Xvfb (1024 x 768) on the lowest display number that no
# other X server holds (x_display_held), named to the server, which then
# refuses it too if another server locked it meanwhile; the next number is
# tried then. Sets `xvfb` (its process) and exports DISPLAY; returns 1 with a
# message if no display started. The number is written to <file> once the
# server answers on it; a command given before it starts the server (e.g.
# setsid).
start_private_xvfb() { # file [command...]
  local file=$1 n i tries=0
  shift
  for ((n = 0; n < 1000 && tries < 20; n++)); do
    x_display_held "$n" && continue
    tries=$((tries + 1))
    rm -f "$file"
    "$@" Xvfb ":$n" -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$file" >/dev/null 2>&1 </dev/null &
    xvfb=$!
    for ((i = 0; i < 100; i++)); do
      [[ -s $file ]] && break
      kill -0 "$xvfb" 2>/dev/null || break
      sleep 0.1
    done
    if [[ -s $file ]] && [[ $(head -n 1 "$file") == "$n" ]]; then
      DISPLAY=:$n
      export DISPLAY
      return 0
    fi
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    xvfb=
  done
  rm -f "$file"
  echo "$(basename "$0"): Xvfb did not start a private display (every free number tried was refused)" >&2
  return 1
}

# Runs the build tool on the configured build folder; arguments go to it.
# A compile per core, but one core left free on a larger machine: the build is
# bound by the processor and its memory, not by waiting, and with every core
# compiling each compile is slower. On eight cores the eighth job bought little
# time for much processor time: the whole test command from a fresh clone took
# 636 s and 3,865 s of processor time with eight jobs, 664 s and 3,656 s with seven.
build_configured() {
  local cores
  cores=$(nproc)
  CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$((cores > 4 ? cores - 1 : cores))} \
    cmake --build "$KEYLOOM_BUILD" "$@"
}

# Prints the calling script's usage, the line of its header comment that shows
# how it is called, and ends it with status 2.
usage_exit() {
  local line
  line=$(grep -m1 "^#   [a-z/-]*$(basename "$0") \?" "$0")
  echo "usage: ${line#\#   }" >&2
  exit 2
}

# Makes (or renews) a test's own prefix: a copy of the test prefix, its program
# files hard-linked, everything a program may write copied; made once and
# reused until the test prefix changes.
make_test_prefix() { # prefix
  local base=$KEYLOOM_WINE_TEST prefix=$1
  if [[ ! -f $prefix/.keyloom-copy || $base/.keyloom-no-debugger -nt $prefix/.keyloom-copy ]]; then
    rm -rf "$prefix" "$prefix.new"
    mkdir -p "$(dirname "$prefix")"
    cp -al "$base" "$prefix.new"
    # Only the program files stay shared: Wine never writes them in place. The
    # links to the others are removed and the files copied, all in one process
    # each (a fresh machine makes a prefix for every test program: a copy and
    # a move per file cost about three seconds a prefix).
    local own=()
    mapfile -d '' own < <(cd "$base" && find . -type f ! \( -iname '*.dll' -o -iname '*.exe' \
      -o -iname '*.drv' -o -iname '*.sys' -o -iname '*.ocx' -o -iname '*.acm' -o -iname '*.cpl' \
      -o -iname '*.tlb' -o -iname '*.ttf' -o -iname '*.fon' -o -iname '*.nls' -o -iname '*.ax' \
      -o -iname '*.ds' \) -print0)
    if ((${#own[@]})); then
      (cd "$prefix.new" && rm -f -- "${own[@]}")
      (cd "$base" && cp -p --parents -t "$prefix.new" -- "${own[@]}")
    fi
    touch "$prefix.new/.keyloom-copy"
    mv "$prefix.new" "$prefix"
  fi
}
