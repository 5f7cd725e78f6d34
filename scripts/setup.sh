#!/usr/bin/env bash
# Installs the Debian packages WORDLARK needs, only those that are missing;
# with --tests also those the test suite needs.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

lists=("$here/packages.txt")
[ "${1:-}" = "--tests" ] && lists+=("$here/test-packages.txt")
mapfile -t wanted < <(grep -h -v -E '^\s*(#|$)' "${lists[@]}")
missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "==> Packages: all ${#wanted[@]} present"
  exit 0
fi

as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)
echo "==> Installing ${#missing[@]} Debian packages: ${missing[*]}"
log="$(mktemp)"
started=$SECONDS
if ! { "${as_root[@]}" apt-get update && DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y \
       --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  tail -n 40 "$log"
  echo "==> Installing packages failed (full log: $log)"
  exit 1
fi
rm -f "$log"
echo "==> Packages installed in $((SECONDS - started)) s"
