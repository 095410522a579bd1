#pragma once
// One OpenSSL block cipher with PKCS7 padding and a fixed key (and IV, for chained modes): the
// shared core of AesCbc and TripleDesEcb. Byte strings are std::string (any byte values).
// Copies share the fetched algorithm; the key bytes are wiped when the last copy goes.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace platform {

class BlockCipher {
 public:
  // `algorithm` is an OpenSSL name such as "AES-256-CBC"; sizes are checked against it.
  BlockCipher(const char* algorithm, std::span<const uint8_t> key, std::span<const uint8_t> iv);

  std::string encrypt(std::string_view plain) const;
  // Throws CryptoError when the input is not whole blocks or its padding is wrong.
  std::string decrypt(std::string_view cipher) const;

  size_t blockSize() const;
  // Ciphertext length for a plain text of `plainSize` bytes (PKCS7 always adds 1 to a block).
  size_t cipherSize(size_t plainSize) const;

 private:
  struct State;
  std::shared_ptr<const State> state_;
};

}  // namespace platform
