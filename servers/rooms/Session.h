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
  Session(uint32_t id, ENetPeer* peer, double messageRate, double messageBurst, double tickRate, double tickBurst)
      : id(id), peer(peer), messages(messageRate, messageBurst), ticks(tickRate, tickBurst) {}

  const uint32_t id;  ///< for logs; never reused while the server runs
  ENetPeer* peer;
  bool greeted = false;  ///< its hello was accepted
  bool closing = false;  ///< being dropped: everything it still sends is ignored
  std::string appVersion, nickname, userId;
  Lobby* lobby = nullptr;
  Room* room = nullptr;
  int32_t actor = 0;  ///< in `room`
  bool waiting = false;  ///< a room request waits for the directory's answer
  TokenBucket messages, ticks;
  uint32_t badMessages = 0;
  uint64_t dropped = 0;  ///< messages over its rate
};

}  // namespace roomserver
