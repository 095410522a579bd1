// The store receipts the validation endpoint reads from outside (the text itself, or the one
// inside a receipt message): each may only be refused with a reason, and none passes for genuine
// without the store's signature. (The messages themselves are the account records' fuzz target.)
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/crypto/Signature.h"
#include "protocol/account/ProtocolError.h"
#include "protocol/account/ServerRequestMessageIAP.h"
#include "protocol/platform/StoreReceipt.h"

namespace {
const platform::VerifyingKey& storeKey() {
  static const platform::VerifyingKey key = platform::VerifyingKey::fromPem(platform::SigningKey::generate().publicPem());
  return key;
}

void neverGenuine(std::string_view receipt) {
  const auto check = protocol::verifyReceipt(receipt, storeKey());
  if (check.order || check.error == protocol::ReceiptError::None) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  neverGenuine(text);
  try {
    neverGenuine(account::ServerRequestMessageIAP::fromJson(text).receipt);
  } catch (const account::ProtocolError&) {
  }
  return 0;
}
