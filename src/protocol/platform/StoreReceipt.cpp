/*
 * Issues and checks signed purchase receipts. Signing wraps the order as Base64 JSON and signs
 * that text; checking opens the outer object, verifies the signature and only then decodes and
 * parses the order. Each refusal returns an empty order together with its reason.
 */
#include "protocol/platform/StoreReceipt.h"

#include <nlohmann/json.hpp>

#include "platform/crypto/Base64.h"
#include "platform/crypto/CryptoError.h"
#include "platform/crypto/Signature.h"

namespace protocol {

const char* receiptErrorText(ReceiptError error) {
  switch (error) {
    case ReceiptError::None: return "genuine";
    case ReceiptError::Malformed: return "not a receipt";
    case ReceiptError::ForeignStore: return "a receipt of a store we do not take";
    case ReceiptError::BadSignature: return "the receipt's signature does not hold";
  }
  return "unknown receipt error";
}

std::string signReceipt(const StoreOrder& order, const platform::SigningKey& key) {
  nlohmann::ordered_json o;
  o["orderId"] = order.orderId;
  o["productId"] = order.productId;
  o["app"] = order.app;
  o["purchaseTime"] = order.purchaseTime;
  // This Base64 text is what gets signed, so the checker can verify the string it received without
  // having to reproduce the JSON byte for byte.
  const std::string payload = platform::base64Encode(o.dump());
  nlohmann::ordered_json r;
  r["store"] = kDesktopStore;
  r["payload"] = payload;
  r["signature"] = platform::base64Encode(key.sign(payload));
  return r.dump();
}

namespace {
// Gives null for an absent field and for one that is not a string. The pointer refers into o, so
// it must not outlive it.
const std::string* text(const nlohmann::json& o, const char* field) {
  auto it = o.find(field);
  return it != o.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}
}  // namespace

ReceiptCheck verifyReceipt(std::string_view receipt, const platform::VerifyingKey& key) {
  if (receipt.size() > kMaxReceiptLength) return {std::nullopt, ReceiptError::Malformed};
  // With exceptions switched off, unparsable text yields a discarded value, which the is_object()
  // test then refuses.
  const nlohmann::json r = nlohmann::json::parse(receipt, nullptr, false);
  if (!r.is_object()) return {std::nullopt, ReceiptError::Malformed};
  const std::string* store = text(r, "store");
  const std::string* payload = text(r, "payload");
  const std::string* signature = text(r, "signature");
  if (!store || !payload || !signature) return {std::nullopt, ReceiptError::Malformed};
  if (*store != kDesktopStore) return {std::nullopt, ReceiptError::ForeignStore};
  std::string signatureBytes, orderText;
  try {
    signatureBytes = platform::base64Decode(*signature);
  } catch (const platform::CryptoError&) {
    return {std::nullopt, ReceiptError::Malformed};
  }
  // Takes the payload still encoded, as signReceipt signed it; passing the decoded text would make
  // genuine receipts fail.
  if (!key.verify(*payload, signatureBytes)) return {std::nullopt, ReceiptError::BadSignature};
  try {
    orderText = platform::base64Decode(*payload);
  } catch (const platform::CryptoError&) {
    return {std::nullopt, ReceiptError::Malformed};
  }
  const nlohmann::json o = nlohmann::json::parse(orderText, nullptr, false);
  if (!o.is_object()) return {std::nullopt, ReceiptError::Malformed};
  const std::string* orderId = text(o, "orderId");
  const std::string* productId = text(o, "productId");
  const std::string* app = text(o, "app");
  auto time = o.find("purchaseTime");
  // An empty order id is refused because all such orders would share one receiptId. A purchaseTime
  // of 1.5 or "15" is refused as well.
  if (!orderId || orderId->empty() || !productId || !app || time == o.end() || !time->is_number_integer())
    return {std::nullopt, ReceiptError::Malformed};
  return {StoreOrder{*orderId, *productId, *app, time->get<int64_t>()}, ReceiptError::None};
}

// Order id "A1" gives "desktop:A1".
std::string receiptId(const StoreOrder& order) { return std::string(kDesktopStore) + ":" + order.orderId; }

}  // namespace protocol
