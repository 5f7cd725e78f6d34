#!/usr/bin/env bash
# Sets up, builds and runs the benchmarks.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWORDLARK_BUILD_TESTS=OFF -DWORDLARK_BUILD_BENCH=ON
cmake --build "$root/build-bench"
# bench_relay compares the relay with a plain Node.js relay on the ws package.
if command -v npm > /dev/null && [ ! -d "$root/bench/relay/node-relay/node_modules/ws" ]; then
  npm ci --prefix "$root/bench/relay/node-relay" --no-audit --no-fund
fi
for bench in "$root"/build-bench/bench/bench_*; do
  if [ -f "$bench" ] && [ -x "$bench" ]; then "$bench"; fi
done
