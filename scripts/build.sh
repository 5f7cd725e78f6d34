#!/usr/bin/env bash
# Configures and builds WORDLARK into build/ (or build-sanitize/ with --sanitize).
# Extra arguments after the options are targets to build (everything when none).
# WORDLARK_CMAKE_ARGS adds options to the first configuration.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$root/build"
# Paths relative to the checkout let clones in other folders share the ccache; the
# sloppiness lets it cache files compiled with a precompiled header.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
sanitize=OFF
# Debug information doubles the compile time; the sanitizer build keeps it for its reports.
build_type=Release
if [ "${1:-}" = "--sanitize" ]; then
  build_dir="$root/build-sanitize"
  sanitize=ON
  build_type=RelWithDebInfo
  shift
fi
if [ ! -f "$build_dir/build.ninja" ]; then
  echo "==> Configuring $build_dir"
  mkdir -p "$build_dir"
  # shellcheck disable=SC2086
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=$build_type -DWORDLARK_SANITIZE=$sanitize \
    ${WORDLARK_CMAKE_ARGS:-} >"$build_dir/configure.log" 2>&1 || { cat "$build_dir/configure.log"; exit 1; }
fi

targets=()
[ $# -gt 0 ] && targets=(--target "$@")
started=$SECONDS
echo "==> Building ${*:-everything} in $build_dir (log: $build_dir/build.log)"
# Ninja's own line per step is too much for a terminal; show one progress line every tenth
# of the work and pass everything else (warnings, errors) through.
set +e
NINJA_STATUS="[%f/%t] " cmake --build "$build_dir" "${targets[@]}" 2>&1 | tee "$build_dir/build.log" | awk '
  /^\[[0-9]+\/[0-9]+\] / {
    split(substr($1, 2), n, "/"); done = n[1] + 0; total = n[2] + 0
    step = int(total / 10); if (step < 1) step = 1
    if (done == total || done - shown >= step) { printf "    building: %d of %d steps\n", done, total; shown = done; fflush() }
    next
  }
  /^ninja: no work to do/ { print "    building: nothing to do"; fflush(); next }
  { print; fflush() }'
status=${PIPESTATUS[0]}
set -e
[ "$status" -eq 0 ] || { echo "==> Build failed"; exit "$status"; }
echo "==> Built in $((SECONDS - started)) s"
