#pragma once
// The cipher of the username kept on the device (stored setting "UserName") and, through that
// stored text, in the platform saved game: two-key Triple DES in ECB mode with PKCS7 padding,
// keyed by the 16-character username key of the configuration, as Base64 text.
#include <string>
#include <string_view>

namespace account {

class magicMashroom {
 public:
  // Base64 of the ciphertext of the UTF-8 input.
  static std::string Encrypt(std::string_view input, std::string_view key);
  // The text; throws platform::CryptoError on malformed Base64 or a wrong key.
  static std::string Decrypt(std::string_view input, std::string_view key);
};

}  // namespace account
