/*
 * Turns the configuration into a checked ServerSettings, so that a node with an impossible setup
 * stops at start instead of misbehaving later. fromConfig starts from the defaults in the struct,
 * overrides each value it reads, and throws engine::ConfigError on the first rule that is broken.
 * Whole numbers pass through ranged, rates are checked together once read, and the slot total is
 * checked after the single limits. The directory rules come last and apply only to a node that has
 * a directory.
 */
#include "servers/rooms/ServerSettings.h"

#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/base/Config.h"
#include "protocol/realtime/Limits.h"

namespace roomserver {

namespace {
// The check runs on the full 64-bit value, before the caller narrows it: a port of 70000 would
// otherwise become 4464 in a uint16_t. Both bounds are allowed values, and the fallback is checked
// like a configured number.
int64_t ranged(const engine::Config& c, const std::string& key, int64_t fallback, int64_t lo, int64_t hi) {
  const int64_t v = c.integer(key, fallback);
  if (v < lo || v > hi) throw engine::ConfigError(fmt::format("{}: {} is not in {}..{}", key, v, lo, hi));
  return v;
}
}  // namespace

ServerSettings ServerSettings::fromConfig(const engine::Config& c) {
  ServerSettings s;
  s.listen = c.string("rooms.listen", s.listen);
  s.port = static_cast<uint16_t>(ranged(c, "rooms.port", s.port, 0, 65535));
  s.maxPeers = static_cast<uint32_t>(ranged(c, "rooms.max_peers", s.maxPeers, 1, 60000));
  s.maxRoomPlayers = static_cast<uint32_t>(
      ranged(c, "rooms.max_room_players", s.maxRoomPlayers, 1, realtime::protocol::kMaxPlayersPerRoom));
  s.peerTimeoutMs = static_cast<uint32_t>(ranged(c, "rooms.peer_timeout_ms", s.peerTimeoutMs, 200, 600000));
  s.maxHalfOpen = static_cast<uint32_t>(ranged(c, "rooms.max_half_open", s.maxHalfOpen, 1, 60000));
  s.handshakeDeadlineMs =
      static_cast<uint32_t>(ranged(c, "rooms.handshake_deadline_ms", s.handshakeDeadlineMs, 100, 60000));
  s.maxUngreeted = static_cast<uint32_t>(ranged(c, "rooms.max_ungreeted", s.maxUngreeted, 1, 60000));
  s.helloDeadlineMs = static_cast<uint32_t>(ranged(c, "rooms.hello_deadline_ms", s.helloDeadlineMs, 100, 60000));
  s.maxPeersPerAddress =
      static_cast<uint32_t>(ranged(c, "rooms.max_peers_per_address", s.maxPeersPerAddress, 1, 60000));
  s.messagesPerSecond = c.number("rooms.messages_per_second", s.messagesPerSecond);
  // Bursts have no key of their own; they follow the rate, so 60 a second allows 120 at once.
  s.messageBurst = 2 * s.messagesPerSecond;
  s.ticksPerSecond = c.number("rooms.ticks_per_second", s.ticksPerSecond);
  s.tickBurst = 2 * s.ticksPerSecond;
  s.lobbyJoinsPerSecond = c.number("rooms.lobby_joins_per_second", s.lobbyJoinsPerSecond);
  // TokenBucket::take needs a whole token, so a burst below 1 would refuse every join. A rate of
  // 0.25 gives 0.75, which is raised to 1; the default rate of 1 gives 3.
  s.lobbyJoinBurst = std::max(1.0, 3 * s.lobbyJoinsPerSecond);
  s.kickCooldownSeconds = c.number("rooms.kick_cooldown_seconds", s.kickCooldownSeconds);
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  if (!(s.kickCooldownSeconds >= 0 && s.kickCooldownSeconds <= 86400))
    throw engine::ConfigError("rooms.kick_cooldown_seconds must be in 0..86400");
  if (s.messagesPerSecond <= 0 || s.ticksPerSecond <= 0 || s.lobbyJoinsPerSecond <= 0)
    throw engine::ConfigError(
        "rooms.messages_per_second, rooms.ticks_per_second and rooms.lobby_joins_per_second must be above 0");
  s.metricsPort = static_cast<uint16_t>(ranged(c, "rooms.metrics_port", 0, 0, 65535));

  s.directory = c.string("rooms.directory", "");
  s.nodeId = c.string("rooms.node_id", "");
  s.publicHost = c.string("rooms.public_host", "");
  s.publicPort = static_cast<uint16_t>(ranged(c, "rooms.public_port", 0, 0, 65535));
  s.ticketSeconds = static_cast<uint32_t>(ranged(c, "rooms.ticket_seconds", s.ticketSeconds, 1, 300));
  s.directoryRefreshMs =
      static_cast<uint32_t>(ranged(c, "rooms.directory_refresh_ms", s.directoryRefreshMs, 50, 60000));
  s.directoryTtlMs = static_cast<uint32_t>(ranged(c, "rooms.directory_ttl_ms", s.directoryTtlMs, 200, 600000));
  // Runs before the early return below, because the slot limit binds a node without a directory as
  // well.
  s.checkPeerSlots();
  // A node on its own needs no public address and no join ticket key, so neither is demanded.
  if (s.directory.empty()) return s;
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  if (s.directory.rfind("redis://", 0) != 0)
    throw engine::ConfigError(fmt::format("rooms.directory: '{}' is not a redis:// address", s.directory));
  // Leaves room for a late write: with the defaults, 3000 ms against 1000 ms, one missed refresh
  // does not drop the node.
  if (s.directoryTtlMs < 2 * s.directoryRefreshMs)
    throw engine::ConfigError("rooms.directory_ttl_ms must be at least twice rooms.directory_refresh_ms");
  if (s.publicHost.empty() && (s.listen == "0.0.0.0" || s.listen == "::"))
    throw engine::ConfigError("rooms.public_host: a node that listens on every interface must say where clients reach it");
  // Nodes send players to each other with tickets signed with this key.
  s.joinTicketKey = c.hexBytes("keys.join_ticket_key", 32);
  return s;
}

size_t ServerSettings::peerSlots() const {
  return size_t{maxPeers} + maxHalfOpen + maxUngreeted + kFreeSlotMargin;
}

// Each budget may be within its own range while the sum is not. The defaults need 1000 + 2048 +
// 256 + 256 = 3560 slots and pass; raising max_peers to 2000 makes 4560, above 4095, and throws.
void ServerSettings::checkPeerSlots() const {
  if (peerSlots() <= kMaxPeerSlots) return;
  throw engine::ConfigError(fmt::format(
      "rooms.max_peers ({}) + rooms.max_half_open ({}) + rooms.max_ungreeted ({}) + {} spare come to {} peer slots; "
      "one room node holds at most {}",
      maxPeers, maxHalfOpen, maxUngreeted, kFreeSlotMargin, peerSlots(), kMaxPeerSlots));
}

}  // namespace roomserver
