#pragma once
// Turns message texts into socket frames and back: the AES-256-CBC ciphertext of the UTF-8 text
// followed by "<EOF>". Heartbeats travel in the clear and are answered with one byte.
#include <string>
#include <string_view>

#include "platform/crypto/AesCbc.h"
#include "protocol/account/FrameReader.h"

namespace account {

class FrameCodec {
 public:
  static constexpr std::string_view kHeartBeatPacket = "0<EOF>";
  static constexpr std::string_view kHeartBeatPacketWithExpiryExtention = "1<EOF>";

  explicit FrameCodec(platform::AesCbc cipher) : cipher_(std::move(cipher)) {}

  // The whole frame for a message text.
  std::string encode(std::string_view text) const;
  // The text of a message frame's body; throws platform::CryptoError when it does not decrypt.
  std::string decode(std::string_view body) const { return cipher_.decrypt(body); }

  const platform::AesCbc& cipher() const { return cipher_; }

 private:
  platform::AesCbc cipher_;
};

}  // namespace account
