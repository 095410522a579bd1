#pragma once
// Base64 with the standard alphabet and "=" padding.
#include <string>
#include <string_view>

namespace platform {

std::string base64Encode(std::string_view bytes);
// Throws CryptoError for a length that is not a multiple of 4, a character outside the alphabet
// or padding anywhere but at the end. White space is not allowed.
std::string base64Decode(std::string_view text);

}  // namespace platform
