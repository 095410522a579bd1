#!/usr/bin/env bash
# The load run of the room service and the account server, every node a test host of its own
# (network namespaces on one bridge, see netns.sh), all in one run so the figures compare:
#   1. one brakora-rooms node alone: ROOMS rooms of 7 bots streaming a car and an avatar each;
#   2. bench_bare_relay (receive and forward, nothing else) with the same bots;
#   3. three nodes on one Redis, ROOMS rooms of 7 on each at once, the bots coming in through
#      all three nodes and following the redirects to wherever their room went;
#   4. brakora-account on one PostgreSQL: one node, then two, serving whole logins.
# Each figure is printed with the machine's load (uptime) beside it. Needs root, the release
# build (./run build release) and the packages of ./run. Everything it starts ends with it.
#   bench/cluster/load-run.sh [SECONDS] [ROOMS]
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$(pwd)
SECONDS_MEASURED=${1:-10}
ROOMS=${2:-100}
BIN=$ROOT/build/release/bin
BENCH=$ROOT/build/release/bench
WORK=$(mktemp -d /tmp/brakora-load-run.XXXXXX)
NET=10.210.0
PIDS=()

log() { printf '[load-run] %s\n' "$*" >&2; }
inns() { local ns=$1; shift; ip netns exec "brk-$ns" "$@"; }
# In the background, `ip netns exec` itself (no shell function), so $! is the program's own id
# (ip execs it) for kill and the CPU figures.
started() { PIDS+=("$1"); }
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  sleep 1
  for pid in "${PIDS[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  [ -n "${PGDATA:-}" ] && runuser -u postgres -- /usr/lib/postgresql/15/bin/pg_ctl -D "$PGDATA" -m immediate stop >/dev/null 2>&1 || true
  "$ROOT/bench/cluster/netns.sh" down
  log "logs are in $WORK"
}
trap cleanup EXIT
waitfor() { # FILE TEXT
  for _ in $(seq 1 200); do grep -q "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  log "no '$2' in $1:"; tail -20 "$1" >&2; exit 1
}
figure() { printf '\n== %s (%s)\n' "$1" "$(uptime | sed 's/.*load/load/')"; }

"$ROOT/bench/cluster/netns.sh" up
"$BIN/brakora-setup" --dir "$WORK/keys" --force >/dev/null
BASE="$WORK/keys/brakora.toml"
# A node's configuration: the base one listening on its own address, with extra [rooms] lines.
config() { # NAME ADDRESS EXTRA
  sed "s/listen = \"127.0.0.1\"/listen = \"$2\"/" "$BASE" | awk -v extra="$3" '{print} /^\[rooms\]$/ && extra != "" {print extra}' >"$WORK/$1.toml"
  echo "$WORK/$1.toml"
}

# ---- 1. one node alone ------------------------------------------------------------------------
ip netns exec "brk-rooms1" "$BIN/brakora-rooms" --config "$(config rooms-alone $NET.21 "max_peers = 2000")" >"$WORK/rooms-alone.log" 2>&1 &
started $!; ALONE=$!
waitfor "$WORK/rooms-alone.log" "listening on UDP"
figure "one node, $ROOMS rooms of 7"
inns load1 "$BENCH/rooms/bench_rooms_load" --rooms "$ROOMS" --seconds "$SECONDS_MEASURED" \
  --connect "$NET.21:5055" --server-pid "$ALONE" --prefix alone
kill "$ALONE"; wait "$ALONE" 2>/dev/null || true

# ---- 2. the bare relay ------------------------------------------------------------------------
ip netns exec "brk-relay" "$BENCH/relay/bench_bare_relay" --listen "$NET.29" --port 5099 --max-peers 2000 >"$WORK/relay.log" 2>&1 &
started $!; RELAY=$!
waitfor "$WORK/relay.log" "listening on UDP"
figure "bare ENet relay, $ROOMS groups of 7"
inns load1 "$BENCH/rooms/bench_rooms_load" --rooms "$ROOMS" --seconds "$SECONDS_MEASURED" --bare \
  --connect "$NET.29:5099" --server-pid "$RELAY"
kill "$RELAY"; wait "$RELAY" 2>/dev/null || true

# ---- 3. three nodes on one Redis --------------------------------------------------------------
ip netns exec "brk-redis" redis-server --bind "$NET.10" --port 6379 --save '' --appendonly no --daemonize no \
  --protected-mode no >"$WORK/redis.log" 2>&1 &
started $!
waitfor "$WORK/redis.log" "Ready to accept connections"
NODES=()
for i in 1 2 3; do
  cfg=$(config "rooms$i" "$NET.2$i" "directory = \"redis://$NET.10:6379\"
node_id = \"rooms$i\"
max_peers = 2000")
  ip netns exec "brk-rooms$i" "$BIN/brakora-rooms" --config "$cfg" >"$WORK/rooms$i.log" 2>&1 &
  started $!; NODES+=($!)
done
for i in 1 2 3; do waitfor "$WORK/rooms$i.log" "is in the service"; done
sleep 2
PIDLIST=$(IFS=,; echo "${NODES[*]}")
figure "three nodes, $ROOMS rooms of 7 coming in through each"
for i in 1 2 3; do
  ip netns exec "brk-load$i" "$BENCH/rooms/bench_rooms_load" --rooms "$ROOMS" --seconds "$SECONDS_MEASURED" --warmup 5 \
    --connect "$NET.2$i:5055" --server-pid "$PIDLIST" --prefix "via$i" >"$WORK/load$i.out" 2>"$WORK/load$i.err" &
  started $!
done
wait "${PIDS[@]: -3}" || true
for i in 1 2 3; do echo "-- bots coming in through rooms$i"; cat "$WORK/load$i.out"; done
for i in 1 2 3; do echo "rooms$i made $(grep -c "created by" "$WORK/rooms$i.log") rooms"; done
for pid in "${NODES[@]}"; do kill "$pid"; done

# ---- 4. account nodes on one PostgreSQL -------------------------------------------------------
PGDATA=$WORK/pg
chmod 755 "$WORK"
mkdir -p "$PGDATA" && chown postgres "$PGDATA" && chmod 700 "$PGDATA"
runuser -u postgres -- /usr/lib/postgresql/15/bin/initdb -D "$PGDATA" -A trust -U brakora --no-sync >/dev/null
echo "host all all $NET.0/24 trust" >>"$PGDATA/pg_hba.conf"
inns pg runuser -u postgres -- /usr/lib/postgresql/15/bin/pg_ctl -D "$PGDATA" -l "$PGDATA/server.log" \
  -o "-p 5432 -k $PGDATA -c listen_addresses=$NET.11 -c max_connections=300" start >/dev/null
DB="postgresql://brakora@$NET.11:5432/postgres"
ACCOUNTS=()
for i in 1 2; do
  sed -i "s#^db = .*#db = \"$DB\"#" "$BASE"
  cfg=$(config "acct$i" "$NET.3$i" "")
  sed -i "s/^\[account\]$/[account]\nnode_id = \"acct$i\"\nnode_lease = 5/" "$cfg"
  ip netns exec "brk-acct$i" "$BIN/brakora-account" --config "$cfg" >"$WORK/acct$i.log" 2>&1 &
  started $!; ACCOUNTS+=($!)
  waitfor "$WORK/acct$i.log" "brakora-account listening"
done
figure "one account node, logins"
inns load4 "$BENCH/account/bench_account_load" --connect "$NET.31:5003" --config "$WORK/acct1.toml" \
  --connections 200 --seconds "$SECONDS_MEASURED" --idle 0 --login
figure "two account nodes on one PostgreSQL, logins moving between them"
inns load4 "$BENCH/account/bench_account_load" --connect "$NET.31:5003,$NET.32:5003" --config "$WORK/acct1.toml" \
  --connections 400 --seconds "$SECONDS_MEASURED" --idle 0 --login
