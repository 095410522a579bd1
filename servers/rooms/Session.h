#pragma once
// One connected peer as the server knows it: who it said it is (once, in its hello), where it is
// (a lobby, a room and its actor id there), and how much it may still send.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

#include <enet/enet.h>

namespace roomserver {

class Lobby;
class Room;

// A token bucket: `rate` tokens a second up to `burst`; a message takes one.
class TokenBucket {
 public:
  TokenBucket(double rate, double burst) : rate_(rate), burst_(burst), tokens_(burst) {}
  bool take(double nowSeconds) {
    tokens_ = std::min(burst_, tokens_ + (nowSeconds - last_) * rate_);
    last_ = nowSeconds;
    if (tokens_ < 1) return false;
    tokens_ -= 1;
    return true;
  }

 private:
  double rate_, burst_, tokens_;
  double last_ = 0;
};

struct Session {
  Session(uint32_t id, ENetPeer* peer, double messageRate, double messageBurst, double tickRate, double tickBurst,
          double lobbyJoinRate, double lobbyJoinBurst)
      : id(id), peer(peer), messages(messageRate, messageBurst), ticks(tickRate, tickBurst),
        lobbyJoins(lobbyJoinRate, lobbyJoinBurst),
        patience(messageRate + tickRate, kFloodPatience * (messageBurst + tickBurst)) {}

  // How many bursts' worth of messages over its rate a peer may send before it is dropped.
  static constexpr double kFloodPatience = 10;

  const uint32_t id;  ///< for logs; never reused while the server runs
  ENetPeer* peer;
  double connectedAt = 0;  ///< server seconds when its connection was made (its hello is due soon after)
  bool greeted = false;  ///< its hello was accepted
  bool closing = false;  ///< being dropped: everything it still sends is ignored
  std::string appVersion, nickname, userId;
  Lobby* lobby = nullptr;
  Room* room = nullptr;
  int32_t actor = 0;  ///< in `room`
  bool waiting = false;  ///< a room request waits for the directory's answer
  TokenBucket messages, ticks;
  TokenBucket lobbyJoins;  ///< each join sends the whole room list, so they have a rate of their own
  uint32_t badMessages = 0;
  uint64_t dropped = 0;  ///< messages over its rate
  // Each message over its rate takes one, and it fills at the peer's whole rate (messages and
  // ticks together): a peer whose excess outruns that by more than its bursts' worth is a flood,
  // not a player, and every datagram still costs the node; it is dropped.
  TokenBucket patience;
};

}  // namespace roomserver
