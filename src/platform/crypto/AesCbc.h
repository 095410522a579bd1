#pragma once
// AES-256-CBC with PKCS7 padding, a fixed 32-byte key and a fixed 16-byte IV: the cipher of the
// game-server socket frames and of the version answer. The same IV is used for every message in
// both directions, as the peers expect. The ciphertext is always whole 16-byte blocks; an empty
// text encrypts to one block.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/crypto/BlockCipher.h"

namespace platform {

class AesCbc {
 public:
  static constexpr size_t kKeySize = 32;
  static constexpr size_t kIvSize = 16;
  static constexpr size_t kBlockSize = 16;

  // Throws CryptoError for a key or IV of the wrong size.
  AesCbc(std::span<const uint8_t> key, std::span<const uint8_t> iv);

  // The ciphertext bytes of the text's bytes (UTF-8 text goes in as it is).
  std::string encrypt(std::string_view plain) const { return cipher_.encrypt(plain); }
  // The plain bytes; throws CryptoError for a length that is not whole blocks or bad padding.
  std::string decrypt(std::string_view cipher) const { return cipher_.decrypt(cipher); }

  static constexpr size_t cipherSize(size_t plainSize) { return (plainSize / kBlockSize + 1) * kBlockSize; }

 private:
  BlockCipher cipher_;
};

}  // namespace platform
