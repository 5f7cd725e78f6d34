#!/usr/bin/env bash
# Three relay instances, one Redis and HAProxy on this machine's loopback, to
# try the setup without systemd: WORDLARK_RELAY=ws://127.0.0.1:8790 then points
# the program at the balancer. Ctrl+C stops everything.
#   relay/deploy/run-local.sh [path/to/wordlark-relay]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
relay="${1:-$here/../../build/relay/wordlark-relay}"
work="$(mktemp -d)"
pids=()
stop() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  wait || true
  rm -rf "$work"
}
trap stop EXIT INT TERM

redis-server --port 0 --unixsocket "$work/redis.sock" --unixsocketperm 700 --save '' --appendonly no \
  --dir "$work" --loglevel warning &
pids+=($!)
for _ in $(seq 1 50); do [ -S "$work/redis.sock" ] && break; sleep 0.1; done

for port in 8791 8792 8793; do
  "$relay" --listen "127.0.0.1:$port" --admin-listen "127.0.0.1:1$port" --trusted-proxy 127.0.0.1 \
    --redis "unix://$work/redis.sock" &
  pids+=($!)
done

# The example's configuration, on plain ws:// at 127.0.0.1:8790.
sed -e 's|bind :443 ssl crt .*|bind 127.0.0.1:8790|' "$here/haproxy.cfg" > "$work/haproxy.cfg"
haproxy -f "$work/haproxy.cfg" -db &
pids+=($!)
echo "==> relays on 8791-8793 behind ws://127.0.0.1:8790; metrics on 18791-18793; Ctrl+C stops"
wait
