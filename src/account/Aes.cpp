/*
 * Builds the cipher from the configured key and IV, and turns a CryptoError on decryption into an
 * empty optional, so callers test a value; other exceptions pass through.
 */
#include "account/Aes.h"

#include "engine/base/Config.h"
#include "platform/crypto/CryptoError.h"

namespace account {

Aes::Aes(const engine::Keys& keys) : cipher_(keys.aesKey, keys.aesIv) {}

Aes Aes::fromConfig(const engine::Config& config) { return Aes(engine::Keys::fromConfig(config)); }

std::optional<std::string> Aes::decrypt(std::string_view stringToDecrypt) const {
  try {
    return cipher_.decrypt(stringToDecrypt);
  } catch (const platform::CryptoError&) {
    return std::nullopt;
  }
}

}  // namespace account
