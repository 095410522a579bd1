#pragma once
// The receipt of one purchase, as the store hands it to the game and the game hands it on to
// brakora-account: the order (which product, which application, when, under which order id)
// signed with the store's private key. The server checks it with the store's public key alone,
// so neither the game nor the server can make one.
//
//   std::string receipt = protocol::signReceipt(order, storeKey);            // in the store
//   auto check = protocol::verifyReceipt(receipt, storePublicKey);           // on the server
//   if (!check.order) refuse(protocol::receiptErrorText(check.error));
//
// A receipt is a JSON object {"store": "desktop", "payload": P, "signature": S}: P is the Base64
// of the order's JSON text, S the Base64 of the Ed25519 signature over the text P itself (so
// nothing is parsed before the signature holds).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class SigningKey;
class VerifyingKey;
}  // namespace platform

namespace protocol {

inline constexpr const char* kDesktopStore = "desktop";

struct StoreOrder {
  std::string orderId;       ///< unique among the store's orders
  std::string productId;     ///< the store-side product id ("100diamonds1")
  std::string app;           ///< the application it was bought in ("com.brakora.game")
  int64_t purchaseTime = 0;  ///< ms since 1970
  bool operator==(const StoreOrder&) const = default;
};

enum class ReceiptError {
  None,
  Malformed,     ///< not a receipt (shape, Base64, JSON, field types, size)
  ForeignStore,  ///< issued by a store we take no receipts from
  BadSignature,  ///< signed with another key, or changed after signing
};
const char* receiptErrorText(ReceiptError error);

struct ReceiptCheck {
  std::optional<StoreOrder> order;  ///< set when the receipt is genuine
  ReceiptError error = ReceiptError::None;
};

inline constexpr size_t kMaxReceiptLength = 4096;

std::string signReceipt(const StoreOrder& order, const platform::SigningKey& key);
// Longer receipts than kMaxReceiptLength are refused as malformed without further work.
ReceiptCheck verifyReceipt(std::string_view receipt, const platform::VerifyingKey& key);

// The key under which a receipt is credited once: the store and its order id.
std::string receiptId(const StoreOrder& order);

}  // namespace protocol
