#!/usr/bin/env bash
# The room service under abuse, next to the same load quiet: one brakora-rooms, ROOMS rooms of 7
# bots streaming a car and an avatar each (bench_rooms_load), first alone, then beside
# bench_rooms_flood in another process (forged-source connects, idle greeted connections from one
# address, players flooding properties and calls, players churning rooms). Each figure is printed
# with the machine's load (uptime) beside it. Needs the release build (./run build release).
#   [FLOOD_OPTIONS="--forged 2000 ..."] bench/rooms/flood-run.sh [PORT] [SECONDS] [ROOMS]
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$(pwd)
PORT=${1:-5055}
SECONDS_MEASURED=${2:-10}
ROOMS=${3:-100}
BIN=$ROOT/build/release/bin
BENCH=$ROOT/build/release/bench
WORK=$(mktemp -d /tmp/brakora-flood-run.XXXXXX)
PIDS=()

log() { printf '[flood-run] %s\n' "$*" >&2; }
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  # The next run may want the same port: the server is gone when the script is.
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  log "logs are in $WORK"
}
trap cleanup EXIT
figure() { printf '\n== %s (%s)\n' "$1" "$(uptime | sed 's/.*load/load/')"; }

"$BIN/brakora-setup" --dir "$WORK" --rooms-port "$PORT" --game-port $((PORT + 10)) --version-port $((PORT + 11)) \
  --receipt-port $((PORT + 12)) >/dev/null
CONFIG=$WORK/brakora.toml
# The load's bots each come from an address of their own in 127.1.0.0/16, as phones do; room for
# them and the flood's peers besides (players, the budgets and a margin share ENet's 4095 slots).
sed -i 's/^\[rooms\]$/[rooms]\nmax_peers = 1500/' "$CONFIG"
"$BIN/brakora-rooms" --config "$CONFIG" >"$WORK/rooms.log" 2>&1 &
ROOMS_PID=$!
PIDS+=("$ROOMS_PID")
for _ in $(seq 1 100); do grep -q "listening on UDP" "$WORK/rooms.log" && break; sleep 0.1; done
grep -q "listening on UDP" "$WORK/rooms.log" || { cat "$WORK/rooms.log" >&2; log "brakora-rooms did not start"; exit 1; }

load() { # PREFIX
  "$BENCH/rooms/bench_rooms_load" --rooms "$ROOMS" --seconds "$SECONDS_MEASURED" --connect "127.0.0.1:$PORT" \
    --config "$CONFIG" --server-pid "$ROOMS_PID" --prefix "$1"
}

figure "quiet: $ROOMS rooms of 7"
load quiet

"$BENCH/rooms/bench_rooms_flood" --connect "127.0.0.1:$PORT" --config "$CONFIG" --seconds $((SECONDS_MEASURED + 60)) ${FLOOD_OPTIONS:-} \
  >"$WORK/flood.out" 2>&1 &
FLOOD_PID=$!
PIDS+=("$FLOOD_PID")
sleep 5
figure "flooded: $ROOMS rooms of 7 beside forged connects, idle connections, property floods and room churn"
load flooded
tail -1 "$WORK/flood.out"
kill "$FLOOD_PID" 2>/dev/null || true
wait "$FLOOD_PID" 2>/dev/null || true
echo "server log: $(grep -c "refused\|dropped" "$WORK/rooms.log" || true) lines of refusals and drops"
