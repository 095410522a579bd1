#!/usr/bin/env bash
# Plays on this machine: makes the local keys and configuration on first use (var/), starts the
# account server and the room service on loopback when they are built, runs the client (a window
# when there is a display, headless otherwise) and stops the servers when it exits.
set -uo pipefail
BUILD=$1; shift
cd "$(dirname "$0")/.."
BIN="$BUILD/bin"
mkdir -p var/log
"$BIN/brakora-setup" --dir var || exit 1
CONFIG=var/brakora.toml

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; }
trap cleanup EXIT INT TERM

if [ -x "$BIN/brakora-account" ]; then
  "$BIN/brakora-account" --config "$CONFIG" 2>var/log/account.log &
  pids+=($!)
  echo "[play] brakora-account started (log: var/log/account.log)" >&2
fi
if [ -x "$BIN/brakora-rooms" ]; then
  "$BIN/brakora-rooms" --config "$CONFIG" 2>var/log/rooms.log &
  pids+=($!)
  echo "[play] brakora-rooms started (log: var/log/rooms.log)" >&2
fi

# Give the account server a moment to listen, so the first start-up does not race it.
port=$(sed -n 's/^game_port = \([0-9]*\)/\1/p' "$CONFIG" | head -n 1)
if [ -x "$BIN/brakora-account" ] && [ -n "$port" ]; then
  for _ in $(seq 50); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.1; done
fi

args=(--config "$CONFIG")
# The default phone, unless the caller names its own (a second player on the same servers).
case " $* " in
  *" --data-dir "* | *" --data-dir="*) ;;
  *) args+=(--data-dir var/devices/default) ;;
esac
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "[play] no display: running headless" >&2
  args+=(--headless)
fi
"$BIN/brakora" "${args[@]}" "$@"
