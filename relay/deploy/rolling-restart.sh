#!/usr/bin/env bash
# Restarts the relay instances one after another (after an upgrade, say). Each
# drains first: its hosts move to the others, so no game ends. The next one
# starts once the restarted one answers its health check again.
set -euo pipefail
ports=("$@")
[ ${#ports[@]} -gt 0 ] || ports=(8791 8792 8793)
for port in "${ports[@]}"; do
  echo "==> restarting wordlark-relay@$port"
  systemctl restart "wordlark-relay@$port"
  for _ in $(seq 1 50); do
    if curl -fsS "http://127.0.0.1:$port/healthz" > /dev/null 2>&1; then break; fi
    sleep 0.2
  done
  curl -fsS "http://127.0.0.1:$port/healthz" > /dev/null
done
echo "==> all instances restarted"
