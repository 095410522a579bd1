/*
 * Converts text to Base64 ciphertext and back, building the cipher from the key on each call, so
 * both directions need the same key.
 */
#include "account/magicMashroom.h"

#include "platform/crypto/TripleDesEcb.h"

namespace account {

std::string magicMashroom::Encrypt(std::string_view input, std::string_view key) {
  return platform::TripleDesEcb(key).encryptToBase64(input);
}

std::string magicMashroom::Decrypt(std::string_view input, std::string_view key) {
  return platform::TripleDesEcb(key).decryptFromBase64(input);
}

}  // namespace account
