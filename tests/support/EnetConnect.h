#pragma once
// The first datagram of an ENet handshake, byte for byte: what a peer sends to ask for a
// connection. A test (or a load run) sends it from many sources and never answers the reply,
// as a flood with forged source addresses does; 48 bytes.
#include <cstdint>
#include <vector>

namespace testsupport {

inline std::vector<uint8_t> enetConnectDatagram(uint32_t connectID, uint32_t data, uint16_t sentTime = 0) {
  std::vector<uint8_t> out;
  auto u8 = [&](uint32_t v) { out.push_back(static_cast<uint8_t>(v)); };
  auto u16 = [&](uint32_t v) { u8(v >> 8), u8(v); };
  auto u32 = [&](uint32_t v) { u16(v >> 16), u16(v); };
  u16(0x8000 | 0x0FFF);  // no peer yet, with a sent time
  u16(sentTime);
  u8(0x80 | 2), u8(0xFF), u16(1);  // CONNECT, to be acknowledged; no channel; sequence 1
  u16(0), u8(0xFF), u8(0xFF);      // outgoing peer id, session ids
  u32(1392), u32(32768), u32(2);   // MTU, window, channels
  u32(0), u32(0);                  // bandwidths
  u32(5000), u32(2), u32(2);       // throttle interval, acceleration, deceleration
  u32(connectID), u32(data);
  return out;
}

}  // namespace testsupport
