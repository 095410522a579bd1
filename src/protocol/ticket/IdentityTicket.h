#pragma once
// The identity ticket: the account server's word to the room service that a connection belongs
// to the player it signed in. The account server issues one on request (reqID 3 of the game
// socket) to the connection that holds the player in play; the client hands it to the room
// service in its hello; the room service takes the nickname and user id from it and from
// nothing else.
//
//   std::string t = protocol::issueIdentityTicket("Sami", key, protocol::ticketClockNow());
//   auto who = protocol::identityOf(t, key, protocol::ticketClockNow());   // "Sami", or an error
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/ticket/SignedTicket.h"

namespace engine {
class Config;
}

namespace protocol {

inline constexpr const char* kIdentityTicketKind = "identity";
// Long enough to carry a player from the menu's room button through a slow connect; the client
// asks for a fresh one whenever it connects to the room service.
inline constexpr int64_t kIdentityTicketSeconds = 300;

std::string issueIdentityTicket(const std::string& userName, std::span<const uint8_t> key, int64_t nowSeconds);

struct Identity {
  std::string userName;  ///< empty when the ticket is refused
  TicketError error = TicketError::None;
};
Identity identityOf(std::string_view token, std::span<const uint8_t> key, int64_t nowSeconds);

// A ticket key of the [keys] table (64 hex digits, as brakora-setup writes them). Throws
// engine::ConfigError naming the key when it is missing or not a key.
std::vector<uint8_t> ticketKeyFromConfig(const engine::Config& config, const std::string& name);

}  // namespace protocol
