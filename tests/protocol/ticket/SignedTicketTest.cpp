/*
 * Signs tickets into text tokens and checks what verification makes of them. A token is a Base64
 * payload and a Base64 mac joined by a dot; verification takes it with a key, the expected kind
 * and the current time, and gives back a ticket or the error that refused it. The time is passed
 * in, so the results don't depend on the real clock. Refusals run through one table, where signRaw
 * supplies tokens with a valid mac around content that is not a proper ticket.
 */
#include "protocol/ticket/SignedTicket.h"

#include <vector>

#include <gtest/gtest.h>
#include <openssl/hmac.h>

#include "platform/crypto/Base64.h"

namespace {

using protocol::Ticket;
using protocol::TicketError;

// Signing takes 32 bytes but throws at 31, so shortening either key would break the tests that
// sign with it.
const std::vector<uint8_t> kKey(32, 0x5a);
const std::vector<uint8_t> kOtherKey(32, 0xa5);
constexpr int64_t kNow = 1'800'000'000;

Ticket identity(const std::string& subject = "Sami") {
  Ticket t;
  t.kind = "identity";
  t.subject = subject;
  t.claims = {{"room", "Zelvan 7"}};
  // Good for 60 seconds with the end excluded: a check at kNow + 60 already gives Expired.
  t.expiresAt = kNow + 60;
  return t;
}

// A token whose payload is any text, signed correctly with kKey.
std::string signRaw(const std::string& text) {
  // The mac is computed over this Base64 text, not over the raw text; otherwise the tokens would
  // fail on their signature before their content was looked at.
  const std::string payload = platform::base64Encode(text);
  unsigned char mac[32];
  unsigned int length = 0;
  HMAC(EVP_sha256(), kKey.data(), static_cast<int>(kKey.size()), reinterpret_cast<const unsigned char*>(payload.data()),
       payload.size(), mac, &length);
  // The explicit length keeps zero bytes inside the mac, where a plain C string would end early.
  return payload + "." + platform::base64Encode(std::string(reinterpret_cast<char*>(mac), length));
}

class SignedTicketTest : public ::testing::Test {};

TEST_F(SignedTicketTest, AValidTicketReadsBackWhatWasSigned) {
  const std::string token = protocol::signTicket(identity(), kKey);
  const auto check = protocol::verifyTicket(token, kKey, "identity", kNow);
  // Stops the test here on a refusal, because the lines below dereference the ticket.
  ASSERT_TRUE(check.ticket) << protocol::ticketErrorText(check.error);
  EXPECT_EQ(check.error, TicketError::None);
  EXPECT_EQ(check.ticket->subject, "Sami");
  EXPECT_EQ(check.ticket->claims.at("room"), "Zelvan 7");
  EXPECT_EQ(check.ticket->expiresAt, kNow + 60);
  EXPECT_EQ(check.ticket->nonce.size(), 32u);
  // Two tickets with the same content still differ, by their nonce.
  EXPECT_NE(token, protocol::signTicket(identity(), kKey));
}

TEST_F(SignedTicketTest, RefusedTokensSayWhy) {
  const std::string good = protocol::signTicket(identity(), kKey);
  std::string changedPayload = protocol::signTicket(identity("Samir"), kKey);
  // Samir's payload followed by the dot and mac of Sami's token: both halves are well formed, only
  // they don't belong together.
  changedPayload = changedPayload.substr(0, changedPayload.find('.')) + good.substr(good.find('.'));
  const struct {
    const char* what;
    std::string token;
    std::vector<uint8_t> key;
    const char* kind;
    int64_t now;
    TicketError error;
  } cases[] = {
      {"signed with another key", protocol::signTicket(identity(), kOtherKey), kKey, "identity", kNow,
       TicketError::BadSignature},
      {"payload of another ticket under this mac", changedPayload, kKey, "identity", kNow, TicketError::BadSignature},
      {"at its expiry second", good, kKey, "identity", kNow + 60, TicketError::Expired},
      {"for another purpose", good, kKey, "join", kNow, TicketError::WrongKind},
      {"empty", "", kKey, "identity", kNow, TicketError::Malformed},
      {"no separator", good.substr(0, good.find('.')), kKey, "identity", kNow, TicketError::Malformed},
      {"two separators", good + ".x", kKey, "identity", kNow, TicketError::Malformed},
      {"not Base64", "%%%%." + good.substr(good.find('.') + 1), kKey, "identity", kNow, TicketError::Malformed},
      {"too long", std::string(protocol::kMaxTicketLength + 1, 'A'), kKey, "identity", kNow, TicketError::Malformed},
      {"signed text that is not JSON", signRaw("hello"), kKey, "identity", kNow, TicketError::Malformed},
      {"signed JSON with a wrong field type", signRaw(R"({"k":"identity","s":7,"c":{},"e":1,"n":""})"), kKey,
       "identity", kNow, TicketError::Malformed},
      {"checked with a short key", good, std::vector<uint8_t>(8, 1), "identity", kNow, TicketError::Malformed},
  };
  for (const auto& c : cases) {
    const auto check = protocol::verifyTicket(c.token, c.key, c.kind, c.now);
    // EXPECT rather than ASSERT, so one failing row doesn't hide the rows after it.
    EXPECT_FALSE(check.ticket) << c.what;
    EXPECT_EQ(check.error, c.error) << c.what << ": " << protocol::ticketErrorText(check.error);
  }
}

TEST_F(SignedTicketTest, AShortKeyCannotSign) {
  // Signing throws on a short key, while verifying with one returns Malformed, as the table's last
  // row shows.
  EXPECT_THROW(protocol::signTicket(identity(), std::vector<uint8_t>(31, 1)), std::invalid_argument);
}

}  // namespace
