#pragma once
// Triple DES in ECB mode with PKCS7 padding (8-byte blocks), keyed by a text whose UTF-8 bytes
// are the key: 16 bytes run as two-key Triple DES (the stored-username key), 24 bytes as
// three-key. The text forms go through Base64 (standard alphabet, "=" padding).
#include <string>
#include <string_view>

#include "platform/crypto/BlockCipher.h"

namespace platform {

class TripleDesEcb {
 public:
  static constexpr size_t kBlockSize = 8;

  // Throws CryptoError unless the key text is 16 or 24 bytes.
  explicit TripleDesEcb(std::string_view keyText);

  std::string encrypt(std::string_view plain) const { return cipher_.encrypt(plain); }
  std::string decrypt(std::string_view cipher) const { return cipher_.decrypt(cipher); }

  // Base64 of the ciphertext of `plain`.
  std::string encryptToBase64(std::string_view plain) const;
  // The plain text of Base64 ciphertext; throws CryptoError on malformed Base64, a length that is
  // not whole blocks or bad padding (the usual sign of a wrong key).
  std::string decryptFromBase64(std::string_view base64) const;

 private:
  BlockCipher cipher_;
};

}  // namespace platform
