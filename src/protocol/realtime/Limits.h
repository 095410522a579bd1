#pragma once
// Sizes and counts every message is held to. The decoder refuses anything beyond them, so the
// server never holds more for a peer than these allow; the client checks them before it sends,
// so a game request over a limit fails at once with a log line instead of being dropped later.
#include <cstddef>
#include <cstdint>

namespace realtime::protocol {

inline constexpr uint8_t kProtocolVersion = 1;

inline constexpr size_t kMaxClientMessageBytes = 8 * 1024;  ///< one client packet
inline constexpr size_t kMaxNameBytes = 64;        ///< nickname, user id, room, lobby, template, call, key
inline constexpr size_t kMaxAppVersionBytes = 32;
inline constexpr size_t kMaxTicketBytes = 1024;  ///< a join ticket one node signs for another
inline constexpr size_t kMaxTextValueBytes = 1024;  ///< one text value
inline constexpr uint32_t kMaxPropertiesPerUpdate = 32;
inline constexpr uint32_t kMaxPlayerPropertyKeys = 64;
inline constexpr size_t kMaxPlayerPropertyBytes = 4 * 1024;  ///< one player's properties, encoded
inline constexpr uint32_t kMaxRoomPropertyKeys = 256;
inline constexpr size_t kMaxRoomPropertyBytes = 16 * 1024;
inline constexpr uint32_t kMaxCallParameters = 16;
inline constexpr size_t kMaxCallParameterBytes = 2 * 1024;  ///< all parameters of one call, encoded
inline constexpr uint32_t kMaxViewsPerObject = 16;
inline constexpr uint32_t kMaxObjectsPerPlayer = 16;
inline constexpr uint32_t kMaxStreamEntries = 64;  ///< views in one state-stream packet
inline constexpr size_t kMaxStreamEntryBytes = 512;  ///< one view's state in one tick
inline constexpr size_t kStreamPacketBudget = 1100;  ///< state-stream packets stay under one datagram

// Lists the server sends (not limited by the client packet size).
inline constexpr uint32_t kMaxListEntries = 100000;
inline constexpr uint32_t kMaxPlayersPerRoom = 255;

// View ids: 1..999 are scene views (fixed in content); an actor's instantiated views take
// actor × 1000 + 1 .. actor × 1000 + 999.
inline constexpr int32_t kViewsPerActor = 1000;
inline constexpr int32_t kMaxActor = INT32_MAX / kViewsPerActor - 1;
inline bool isSceneViewId(int32_t id) { return id > 0 && id < kViewsPerActor; }
inline int32_t actorOfViewId(int32_t id) { return id / kViewsPerActor; }

// ENet channels: everything reliable and ordered on one, state streams unreliable-sequenced on
// the other.
inline constexpr uint8_t kReliableChannel = 0;
inline constexpr uint8_t kStreamChannel = 1;
inline constexpr size_t kChannelCount = 2;

}  // namespace realtime::protocol
