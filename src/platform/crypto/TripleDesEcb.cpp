/*
 * Picks the Triple DES variant by key length and joins the block cipher with Base64 for the text
 * forms.
 */
#include "platform/crypto/TripleDesEcb.h"

#include <span>

#include "platform/crypto/Base64.h"
#include "platform/crypto/CryptoError.h"

namespace platform {

namespace {
// Runs in the constructor's initializer, so a wrong key length throws before a BlockCipher is
// built.
const char* algorithmFor(std::string_view keyText) {
  if (keyText.size() == 16) return "DES-EDE-ECB";
  if (keyText.size() == 24) return "DES-EDE3-ECB";
  throw CryptoError("Triple DES needs a 16- or 24-byte key, got " + std::to_string(keyText.size()));
}
// A view without a copy; that is enough because BlockCipher copies the key during construction.
std::span<const uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}
}  // namespace

TripleDesEcb::TripleDesEcb(std::string_view keyText) : cipher_(algorithmFor(keyText), bytesOf(keyText), {}) {}

std::string TripleDesEcb::encryptToBase64(std::string_view plain) const { return base64Encode(encrypt(plain)); }

std::string TripleDesEcb::decryptFromBase64(std::string_view base64) const { return decrypt(base64Decode(base64)); }

}  // namespace platform
