/*
 * Checks that a signed store receipt gives back its order under the store's public key, and that a
 * damaged or foreign one yields no order and a specific error. Receipts are made with signReceipt,
 * altered as JSON where a case needs it, and then handed to verifyReceipt.
 */
#include "protocol/platform/StoreReceipt.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/crypto/Base64.h"
#include "platform/crypto/Signature.h"

namespace {

using protocol::ReceiptError;

class StoreReceiptTest : public ::testing::Test {
 protected:
  // Must stay above storePublic, which is built from it: members are initialised in the order they
  // are declared.
  const platform::SigningKey store = platform::SigningKey::generate();
  const platform::VerifyingKey storePublic = platform::VerifyingKey::fromPem(store.publicPem());
  const protocol::StoreOrder order{"DS-0001", "100diamonds1", "com.brakora.game", 1'800'000'000'000};

  // The receipt with one of its fields replaced.
  std::string with(const std::string& receipt, const char* field, const nlohmann::json& value) const {
    // Adds the field if the receipt has none, as the "pad" case does. The signature is not made
    // again, so a changed payload no longer matches it.
    auto r = nlohmann::json::parse(receipt);
    r[field] = value;
    return r.dump();
  }
};

TEST_F(StoreReceiptTest, AGenuineReceiptReadsBackItsOrder) {
  const std::string receipt = protocol::signReceipt(order, store);
  const auto check = protocol::verifyReceipt(receipt, storePublic);
  ASSERT_TRUE(check.order) << protocol::receiptErrorText(check.error);
  EXPECT_EQ(*check.order, order);
  // The id is the order's own id behind a "desktop:" prefix.
  EXPECT_EQ(protocol::receiptId(*check.order), "desktop:DS-0001");
}

TEST_F(StoreReceiptTest, ForgedAlteredAndForeignReceiptsAreRefusedSayingWhy) {
  const std::string genuine = protocol::signReceipt(order, store);
  const std::string payload = nlohmann::json::parse(genuine)["payload"];
  // The same order for 2640 rubies, with the genuine signature: an altered receipt.
  auto bigger = order;
  bigger.productId = "2640diamonds";
  // Signed properly and then stripped to its payload, so the altered receipt holds a well-formed
  // order and only the signature is wrong for it.
  const std::string biggerPayload = nlohmann::json::parse(protocol::signReceipt(bigger, store))["payload"];
  const auto forger = platform::SigningKey::generate();
  // The expected error matters as much as the refusal. In the last case the signature is made with
  // the store's own key over the Base64 text, so the receipt can fail only on its content: [1] is
  // an array, not an order. A nullptr value leaves the signature field in place as a JSON null.
  const struct {
    const char* what;
    std::string receipt;
    ReceiptError error;
  } cases[] = {
      {"signed by another key", protocol::signReceipt(order, forger), ReceiptError::BadSignature},
      {"an altered order", with(genuine, "payload", biggerPayload), ReceiptError::BadSignature},
      {"a signature that is not Base64", with(genuine, "signature", "%%%"), ReceiptError::Malformed},
      {"another store", with(genuine, "store", "elsewhere"), ReceiptError::ForeignStore},
      {"no signature", with(genuine, "signature", nullptr), ReceiptError::Malformed},
      {"not JSON", "receipt-1", ReceiptError::Malformed},
      {"empty", "", ReceiptError::Malformed},
      {"too long", with(genuine, "pad", std::string(protocol::kMaxReceiptLength, 'x')), ReceiptError::Malformed},
      {"a signed payload that is no order",
       nlohmann::json{{"store", "desktop"}, {"payload", platform::base64Encode("[1]")},
                      {"signature", platform::base64Encode(store.sign(platform::base64Encode("[1]")))}}
           .dump(),
       ReceiptError::Malformed},
  };
  for (const auto& c : cases) {
    const auto check = protocol::verifyReceipt(c.receipt, storePublic);
    EXPECT_FALSE(check.order) << c.what;
    EXPECT_EQ(check.error, c.error) << c.what << ": " << protocol::receiptErrorText(check.error);
  }
  // Putting the same payload back must still verify. This proves that parsing and dumping the
  // receipt in with() does no harm, so the refusals above come from the changed values.
  EXPECT_TRUE(protocol::verifyReceipt(with(genuine, "payload", payload), storePublic).order) << "the fixture itself";
}

}  // namespace
