#!/usr/bin/env bash
# Configures and builds Keyloom with the cross compiler. Extra arguments
# go to the build tool, e.g. "--target keyloom"; "--configure-only" stops
# after the configure step.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# KEYLOOM_UNITY=OFF (or ON) switches the joined library sources; the choice is
# kept in the build folder. Off, an edit recompiles only the edited source.
options=()
if [[ -n ${KEYLOOM_UNITY:-} ]]; then
  options=(-DKEYLOOM_UNITY="$KEYLOOM_UNITY")
fi
# Configured every time: new source folders are found by the configure step.
cmake -S "$KEYLOOM_ROOT" -B "$KEYLOOM_BUILD" -G Ninja "${launcher[@]}" "${options[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$KEYLOOM_ROOT/cmake/mingw-w64.cmake" \
  -DKEYLOOM_DEPS="$KEYLOOM_CACHE/deps" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$KEYLOOM_ROOT/scripts/wine-test.sh" >/dev/null
[[ ${1:-} == --configure-only ]] && exit 0
build_configured "$@"
