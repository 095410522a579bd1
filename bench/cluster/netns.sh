#!/usr/bin/env bash
# Test hosts of our own for the load run: network namespaces "brk-NAME", each with one address
# on a bridge of its own (10.210.0.0/24, made here and nowhere else), so every node and load
# generator talks over its own address and nothing leaves the machine. Needs root and iproute2.
#   bench/cluster/netns.sh up      make them (again)
#   bench/cluster/netns.sh down    remove them
set -euo pipefail
BRIDGE=brkbr0
# name -> last byte of its address
declare -A HOSTS=([redis]=10 [pg]=11 [rooms1]=21 [rooms2]=22 [rooms3]=23 [relay]=29
                  [acct1]=31 [acct2]=32 [load1]=41 [load2]=42 [load3]=43 [load4]=44)

down() {
  for name in "${!HOSTS[@]}"; do
    ip netns del "brk-$name" 2>/dev/null || true
    ip link del "vb-$name" 2>/dev/null || true  # left when a process kept its namespace alive
  done
  ip link del "$BRIDGE" 2>/dev/null || true
}

up() {
  down
  ip link add "$BRIDGE" type bridge
  ip addr add 10.210.0.1/24 dev "$BRIDGE"
  ip link set "$BRIDGE" up
  for name in "${!HOSTS[@]}"; do
    local ns="brk-$name" n=${HOSTS[$name]}
    ip netns add "$ns"
    ip link add "vb-$name" type veth peer name "vn-$name"
    ip link set "vb-$name" master "$BRIDGE" up
    ip link set "vn-$name" netns "$ns"
    ip -n "$ns" link set lo up
    ip -n "$ns" addr add "10.210.0.$n/24" dev "vn-$name"
    ip -n "$ns" link set "vn-$name" up
  done
}

case "${1:-}" in
  up) up ;;
  down) down ;;
  *) echo "usage: $0 up|down" >&2; exit 2 ;;
esac
