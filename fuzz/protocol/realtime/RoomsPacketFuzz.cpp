// Room protocol packets from the network, in both directions: whatever the bytes, decoding ends
// in a message or a ProtocolError, and a message that decodes comes back the same after encoding.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "protocol/realtime/Messages.h"
#include "protocol/realtime/StateStream.h"

using namespace realtime::protocol;

namespace {
template <class Message, class Decode>
void roundTrip(std::span<const uint8_t> in, Decode decode) {
  Message m;
  try {
    m = decode(in);
  } catch (const ProtocolError&) {
    return;
  }
  // Outside the try: a decoded message that does not encode, or encodes to another, is a bug.
  if (!(decode(encode(m)) == m)) std::abort();
}

// Reads a state stream the way a view's observers would, with the types chosen by the bytes.
void readState(std::span<const uint8_t> in) {
  auto s = StateStream::reading(in);
  try {
    while (!s.atEnd()) {
      switch (s.readByte() % 7) {
        case 0: s.readBool(); break;
        case 1: s.readInt(); break;
        case 2: s.readFloat(); break;
        case 3: s.readVector3(); break;
        case 4: s.readQuaternion(); break;
        case 5: s.readString(); break;
        default: s.readByte(); break;
      }
    }
  } catch (const ProtocolError&) {
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> in(data, size);
  roundTrip<ClientMessage>(in, [](std::span<const uint8_t> b) { return decodeClientMessage(b); });
  roundTrip<ServerMessage>(in, [](std::span<const uint8_t> b) { return decodeServerMessage(b); });
  std::vector<StreamEntryView> entries;
  try {
    parseStreamTick(in, entries);
    for (const auto& e : entries) readState(e.data);
  } catch (const ProtocolError&) {
  }
  readState(in);
  return 0;
}
