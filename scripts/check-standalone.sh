#!/usr/bin/env bash
# Builds everything without precompiled headers and unity batches, into build-standalone/,
# so that a file that compiles only thanks to its neighbours shows up. Run it now and then.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
build_dir="$root/build-standalone"
if [ ! -f "$build_dir/build.ninja" ]; then
  echo "==> Configuring $build_dir"
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWORDLARK_PCH=OFF \
    -DWORDLARK_UNITY_BUILD=OFF >/dev/null
fi
echo "==> Building every file on its own"
cmake --build "$build_dir"
