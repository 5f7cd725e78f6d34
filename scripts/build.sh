#!/usr/bin/env bash
# Configures and builds WORDLARK into build/ (or build-sanitize/ with --sanitize).
# Extra arguments after the options go to the build (for example a target name).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$root/build"
# Paths relative to the checkout let clones in other folders share the ccache.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
sanitize=OFF
if [ "${1:-}" = "--sanitize" ]; then
  build_dir="$root/build-sanitize"
  sanitize=ON
  shift
fi
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWORDLARK_SANITIZE=$sanitize
fi
cmake --build "$build_dir" -- "$@"
