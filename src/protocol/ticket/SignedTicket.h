#pragma once
// Short-lived statements that one of our servers signs for another with a key they share: the
// account server tells the room service which player a connection belongs to, and a room node
// tells another that it sent a player there. A ticket travels through the client, which can read
// it but cannot make or change one.
//
//   std::string token = protocol::signTicket(ticket, key);   // on the issuing server
//   auto check = protocol::verifyTicket(token, key, "identity", nowSeconds);
//   if (!check.ticket) refuse(protocol::ticketErrorText(check.error));
//
// A token is "<payload>.<mac>": the payload is the Base64 of a small JSON object, the mac the
// Base64 of HMAC-SHA256 over the payload text with the shared key.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace protocol {

struct Ticket {
  std::string kind;                           ///< what it grants ("identity", "join", ...)
  std::string subject;                        ///< whom it is for (a username)
  std::map<std::string, std::string> claims;  ///< what else it says (a room, a node)
  int64_t expiresAt = 0;                      ///< Unix time (s) from which it is refused
  std::string nonce;                          ///< random, so that no two tickets are alike (hex)
};

enum class TicketError {
  None,
  Malformed,     ///< not a token of ours (shape, Base64, JSON, field types, size)
  BadSignature,  ///< signed with another key, or changed after signing
  Expired,       ///< its time is over
  WrongKind,     ///< a valid ticket, but for something else
};
const char* ticketErrorText(TicketError error);

struct TicketCheck {
  std::optional<Ticket> ticket;  ///< set when the token is valid
  TicketError error = TicketError::None;
};

// The key must be at least 32 bytes; a shorter one throws std::invalid_argument, so a server
// with a weak key fails at start instead of signing with it.
void checkTicketKey(std::span<const uint8_t> key);

// Signs `ticket`; an empty nonce is filled with 16 random bytes.
std::string signTicket(Ticket ticket, std::span<const uint8_t> key);

// Checks the signature first (in constant time), then the shape, the kind and the time.
// Tokens longer than kMaxTicketLength are refused as malformed without further work.
TicketCheck verifyTicket(std::string_view token, std::span<const uint8_t> key, std::string_view kind,
                         int64_t nowSeconds);

inline constexpr size_t kMaxTicketLength = 1024;

// The current Unix time in seconds, as tickets count it.
int64_t ticketClockNow();

}  // namespace protocol
