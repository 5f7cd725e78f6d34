#!/usr/bin/env bash
# Sets up, builds and starts WORDLARK.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" wordlark
echo "==> Starting WORDLARK"
exec "$root/build/src/wordlark" "$@"
