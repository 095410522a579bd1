#pragma once
// Why a request failed or a connection ended. One list for both ends: the server puts a code in
// a failure answer or in the disconnect it sends, the client turns it into its report.
#include <cstdint>

namespace realtime::protocol {

enum class Reason : uint8_t {
  None = 0,
  ProtocolVersion = 1,   ///< the peer speaks another version of this protocol
  Malformed = 2,         ///< a message that does not decode
  UnknownMessage = 3,    ///< a message type this end does not know
  TooLarge = 4,          ///< over a size limit (packet, name, properties, parameters)
  InvalidName = 5,       ///< an empty or badly formed name
  RateLimited = 6,       ///< too many messages in too short a time
  NotAllowed = 7,        ///< the peer may not do this (another player's view, not in a room...)
  TooManyUsers = 8,      ///< the server holds as many peers as it takes
  RoomNameTaken = 9,     ///< a room of that name exists
  RoomNotFound = 10,
  RoomFull = 11,
  RoomClosed = 12,
  NoMatchFound = 13,     ///< no open room with a free place for a random join
  AlreadyInRoom = 14,
  NotInRoom = 15,
  ServerShutdown = 16,
  TooManyErrors = 17,    ///< the peer sent too many bad messages and was dropped
  InvalidTicket = 18,    ///< a join or identity ticket that is missing, forged, expired or for elsewhere
  TimedOut = 19,         ///< no hello (server) or no answer to a request (client) in time
  KickCooldown = 20,     ///< the kicker kicked less than the cool-down ago
  KickedFromRoom = 21,   ///< this player was kicked out of the room less than the cool-down ago
  Count
};

inline const char* reasonName(Reason r) {
  switch (r) {
    case Reason::None: return "None";
    case Reason::ProtocolVersion: return "ProtocolVersion";
    case Reason::Malformed: return "Malformed";
    case Reason::UnknownMessage: return "UnknownMessage";
    case Reason::TooLarge: return "TooLarge";
    case Reason::InvalidName: return "InvalidName";
    case Reason::RateLimited: return "RateLimited";
    case Reason::NotAllowed: return "NotAllowed";
    case Reason::TooManyUsers: return "TooManyUsers";
    case Reason::RoomNameTaken: return "RoomNameTaken";
    case Reason::RoomNotFound: return "RoomNotFound";
    case Reason::RoomFull: return "RoomFull";
    case Reason::RoomClosed: return "RoomClosed";
    case Reason::NoMatchFound: return "NoMatchFound";
    case Reason::AlreadyInRoom: return "AlreadyInRoom";
    case Reason::NotInRoom: return "NotInRoom";
    case Reason::ServerShutdown: return "ServerShutdown";
    case Reason::TooManyErrors: return "TooManyErrors";
    case Reason::InvalidTicket: return "InvalidTicket";
    case Reason::TimedOut: return "TimedOut";
    case Reason::KickCooldown: return "KickCooldown";
    case Reason::KickedFromRoom: return "KickedFromRoom";
    case Reason::Count: break;
  }
  return "Unknown";
}

inline Reason reasonFromCode(uint32_t code) {
  return code < static_cast<uint32_t>(Reason::Count) ? static_cast<Reason>(code) : Reason::None;
}

}  // namespace realtime::protocol
