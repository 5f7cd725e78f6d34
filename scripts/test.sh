#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite (add --sanitize for ASan/UBSan).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" --tests
build_dir="$root/build"
if [ "${1:-}" = "--sanitize" ]; then
  build_dir="$root/build-sanitize"
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  export LSAN_OPTIONS="suppressions=$root/scripts/lsan-suppressions.txt"
fi
"$root/scripts/build.sh" "$@"
cd "$build_dir"
echo "==> Testing: $(ctest -N | sed -n 's/^Total Tests: //p') test programs"
ctest --output-on-failure -j "$(nproc)"
