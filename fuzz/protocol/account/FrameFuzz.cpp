// The game socket's input path as the server runs it: bytes in pieces into the frame reader,
// each message frame decrypted, read as a request and, for a store, its record. The first byte
// of the input chooses the piece size. Only the errors these steps are meant to raise may
// escape; anything else (or a crash) is a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/crypto/CryptoError.h"
#include "protocol/account/FrameCodec.h"
#include "protocol/account/FrameReader.h"
#include "protocol/account/ProtocolError.h"
#include "protocol/account/ServerRequestMessage.h"
#include "protocol/account/UserInformationSentSerializable.h"

namespace {
// The seeds are encrypted with this key and IV (0x42 and 0x24 bytes).
const account::FrameCodec& codec() {
  static const account::FrameCodec c(platform::AesCbc(std::vector<uint8_t>(32, 0x42), std::vector<uint8_t>(16, 0x24)));
  return c;
}

void handle(const account::Frame& frame) {
  if (frame.kind != account::Frame::Kind::Message) return;
  std::string text;
  try {
    text = codec().decode(frame.body);
  } catch (const platform::CryptoError&) {
    return;
  }
  // Whatever decrypts must encrypt back to the same frame body.
  if (codec().encode(text) != frame.body + "<EOF>") __builtin_trap();
  try {
    const auto request = account::ServerRequestMessage::fromJson(text);
    if (request.reqID == account::ServerRequestMessage::kSetPlayerData)
      account::UserInformationSentSerializable::fromJson(request.msg);
  } catch (const account::ProtocolError&) {
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = 1 + data[0] % 64;
  const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
  account::FrameReader reader(4096);  // a small limit, so that the fuzzer reaches it
  try {
    for (size_t at = 0; at < stream.size(); at += piece) {
      reader.append(stream.substr(at, piece));
      while (auto frame = reader.next()) handle(*frame);
    }
  } catch (const account::FrameError&) {
  }
  return 0;
}
