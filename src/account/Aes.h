#pragma once
// The cipher of every message on the game-server socket and of the version answer: AES-256-CBC
// with PKCS7 padding and the fixed key and IV of the configuration ([keys] aes_key, aes_iv),
// which the servers share.
#include <optional>
#include <string>
#include <string_view>

#include "platform/crypto/AesCbc.h"

namespace engine {
class Config;
struct Keys;
}  // namespace engine

namespace account {

class Aes {
 public:
  explicit Aes(const engine::Keys& keys);
  // Throws engine::ConfigError when the keys are missing or malformed.
  static Aes fromConfig(const engine::Config& config);

  // The ciphertext bytes of the UTF-8 text.
  std::string encrypt(std::string_view stringToEncrypt) const { return cipher_.encrypt(stringToEncrypt); }
  // The text, or nothing when the bytes do not decrypt (not whole blocks, bad padding); the
  // callers then close the game-server connection and take the reply as empty.
  std::optional<std::string> decrypt(std::string_view stringToDecrypt) const;

 private:
  platform::AesCbc cipher_;
};

}  // namespace account
