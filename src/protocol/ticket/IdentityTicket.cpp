/*
 * Narrows the general signed ticket to one use, stating who a user is, and loads the key for it
 * from the configuration. Issuing and checking must use the same key and the same kind string, or
 * the check refuses the ticket.
 */
#include "protocol/ticket/IdentityTicket.h"

#include "engine/base/Config.h"
#include "engine/base/Hex.h"

namespace protocol {

std::string issueIdentityTicket(const std::string& userName, std::span<const uint8_t> key, int64_t nowSeconds) {
  Ticket t;
  t.kind = kIdentityTicketKind;
  t.subject = userName;
  t.expiresAt = nowSeconds + kIdentityTicketSeconds;
  return signTicket(std::move(t), key);
}

Identity identityOf(std::string_view token, std::span<const uint8_t> key, int64_t nowSeconds) {
  const TicketCheck check = verifyTicket(token, key, kIdentityTicketKind, nowSeconds);
  if (!check.ticket) return Identity{{}, check.error};
  // A valid signature does not rule out an empty name, and an empty userName is how Identity marks
  // a refusal, so it must not come back with TicketError::None.
  if (check.ticket->subject.empty()) return Identity{{}, TicketError::Malformed};
  return Identity{check.ticket->subject, TicketError::None};
}

std::vector<uint8_t> ticketKeyFromConfig(const engine::Config& config, const std::string& name) {
  const std::string setting = "keys." + name;
  const std::string text = config.string(setting, "");
  if (text.empty())
    throw engine::ConfigError(config.sourceName() + ": " + setting +
                              " is missing; run brakora-setup on the configuration's folder to add it");
  auto key = engine::hexDecode(text);
  // 64 hex digits decode to 32 bytes, the least that signTicket() and verifyTicket() accept, so a
  // short key is caught at loading.
  if (!key || key->size() < 32)
    throw engine::ConfigError(config.sourceName() + ": " + setting + " must be at least 64 hex digits");
  return *key;
}

}  // namespace protocol
