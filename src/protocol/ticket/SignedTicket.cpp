/*
 * Turns a Ticket into a signed token and back. Signing serialises the fields to JSON, encodes that
 * as Base64 and appends a MAC computed over the encoded text. Verifying runs the other way and
 * parses the JSON only after the MAC matches, so unsigned content never reaches the parser. Both
 * sides apply the same minimum key size and maximum token length, but signing throws where
 * verifying returns an error.
 */
#include "protocol/ticket/SignedTicket.h"

#include <chrono>
#include <stdexcept>

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "engine/base/Hex.h"
#include "platform/crypto/Base64.h"
#include "platform/crypto/CryptoError.h"

namespace protocol {

namespace {

// Returns the raw MAC bytes, 32 for SHA-256, held in a string; they are not printable until
// encoded.
std::string hmac(std::string_view text, std::span<const uint8_t> key) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
            text.size(), mac, &length))
    throw std::runtime_error("HMAC-SHA256 failed");
  return std::string(reinterpret_cast<const char*>(mac), length);
}

std::string randomNonce() {
  uint8_t bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes for a ticket");
  return engine::hexEncode(bytes, sizeof bytes);
}

}  // namespace

const char* ticketErrorText(TicketError error) {
  switch (error) {
    case TicketError::None: return "valid";
    case TicketError::Malformed: return "malformed ticket";
    case TicketError::BadSignature: return "ticket signature does not match";
    case TicketError::Expired: return "ticket expired";
    case TicketError::WrongKind: return "ticket is for something else";
  }
  return "unknown ticket error";
}

void checkTicketKey(std::span<const uint8_t> key) {
  if (key.size() < 32) throw std::invalid_argument("a ticket key needs at least 32 bytes");
}

std::string signTicket(Ticket ticket, std::span<const uint8_t> key) {
  checkTicketKey(key);
  // The ticket was taken by value, so filling in the nonce does not touch the caller's copy.
  if (ticket.nonce.empty()) ticket.nonce = randomNonce();
  nlohmann::ordered_json j;
  j["k"] = ticket.kind;
  j["s"] = ticket.subject;
  j["c"] = ticket.claims;
  j["e"] = ticket.expiresAt;
  j["n"] = ticket.nonce;
  // The MAC covers the Base64 text and not the JSON, so the verifier can check the token exactly
  // as received, without having to rebuild the same JSON.
  const std::string payload = platform::base64Encode(j.dump());
  std::string token = payload + "." + platform::base64Encode(hmac(payload, key));
  if (token.size() > kMaxTicketLength) throw std::invalid_argument("ticket too long to sign");
  return token;
}

TicketCheck verifyTicket(std::string_view token, std::span<const uint8_t> key, std::string_view kind,
                         int64_t nowSeconds) {
  TicketCheck check;
  // Malformed is set up front, so each early return that names no other error reports it, with the
  // ticket left empty.
  check.error = TicketError::Malformed;
  if (token.size() > kMaxTicketLength || key.size() < 32) return check;
  const size_t dot = token.find('.');
  // Exactly one dot is allowed: "a.b" goes on, while "ab" and "a.b.c" are refused.
  if (dot == std::string_view::npos || token.find('.', dot + 1) != std::string_view::npos) return check;
  const std::string_view payload = token.substr(0, dot);
  std::string mac, text;
  try {
    mac = platform::base64Decode(token.substr(dot + 1));
    text = platform::base64Decode(payload);
  } catch (const platform::CryptoError&) {
    return check;
  }
  const std::string expected = hmac(payload, key);
  // The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
  // buffers. Its running time does not depend on where they differ, which an ordinary comparison
  // would give away.
  if (mac.size() != expected.size() || CRYPTO_memcmp(mac.data(), expected.data(), mac.size()) != 0) {
    check.error = TicketError::BadSignature;
    return check;
  }
  // Signed by a holder of the key: the shape can still be wrong if that holder is a newer or
  // older program, so every field is checked before it is used.
  Ticket ticket;
  try {
    // at() throws when a field is absent and get() when, say, the kind is not a string. Both are
    // nlohmann exceptions, so the catch below turns them into Malformed.
    const auto j = nlohmann::json::parse(text);
    ticket.kind = j.at("k").get<std::string>();
    ticket.subject = j.at("s").get<std::string>();
    ticket.claims = j.at("c").get<std::map<std::string, std::string>>();
    ticket.expiresAt = j.at("e").get<int64_t>();
    ticket.nonce = j.at("n").get<std::string>();
  } catch (const nlohmann::json::exception&) {
    return check;
  }
  // Kind is tested before time, so a ticket that is both expired and of another kind reports
  // WrongKind.
  if (ticket.kind != kind) {
    check.error = TicketError::WrongKind;
    return check;
  }
  // The expiry second itself is already too late: with expiresAt 1000 a ticket passes at 999 and
  // is refused at 1000.
  if (nowSeconds >= ticket.expiresAt) {
    check.error = TicketError::Expired;
    return check;
  }
  check.error = TicketError::None;
  check.ticket = std::move(ticket);
  return check;
}

// Uses the system clock because the expiry is compared on another machine; a steady clock has no
// epoch shared between machines.
int64_t ticketClockNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace protocol
