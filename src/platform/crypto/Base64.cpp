/*
 * Converts between bytes and Base64 text with OpenSSL's block functions. The decoder checks
 * length, alphabet and padding itself before OpenSSL sees the text.
 */
#include "platform/crypto/Base64.h"

#include <openssl/evp.h>

#include "platform/crypto/CryptoError.h"

namespace platform {

std::string base64Encode(std::string_view bytes) {
  // Each started group of 3 bytes gives 4 characters: 4 bytes give 4 * ((4 + 2) / 3) = 8.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

namespace {
bool inAlphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}
}  // namespace

std::string base64Decode(std::string_view text) {
  if (text.size() % 4 != 0)
    throw CryptoError("malformed Base64: length " + std::to_string(text.size()) + " is not a multiple of 4");
  size_t padding = 0;
  // The length is a multiple of 4 here, so a non-empty text has at least 4 characters and size() -
  // 2 is in range.
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  // '=' is not in the alphabet, so one standing before the counted padding is refused here.
  for (size_t i = 0; i < text.size() - padding; ++i)
    if (!inAlphabet(text[i]))
      throw CryptoError("malformed Base64: unexpected character at position " + std::to_string(i));
  if (text.empty()) return {};
  // EVP_DecodeBlock decodes whole quads and counts padding as zero bytes; they are cut off below.
  std::string out(text.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) throw CryptoError("malformed Base64");
  // "QQ==" decodes to 3 bytes; cutting 2 leaves the single real one.
  out.resize(static_cast<size_t>(n) - padding);
  return out;
}

}  // namespace platform
