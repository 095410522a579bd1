/*
 * Encodes and decodes the primitive values that the messages are made of. The reader keeps one
 * position that moves forward with each value taken, and need() compares the bytes left with the
 * bytes wanted before any are read. Failures leave as a ProtocolError whose Reason separates bad
 * bytes (Malformed) from values over a caller's limit (TooLarge).
 */
#include "protocol/realtime/Wire.h"

#include <cmath>

#include <fmt/format.h>

namespace realtime::protocol {

bool validUtf8(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    // The lead byte gives the sequence length and the top bits of the code point. A stray
    // continuation byte such as 0x80 matches none of the patterns and is refused.
    size_t len;
    uint32_t cp;
    if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07;
    else return false;
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // Indexed by length: the smallest code point that needs that many bytes. C0 80 decodes to 0,
    // below 0x80, so it is refused as overlong.
    static constexpr uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

// Sends seven bits per byte, lowest first, with the high bit set on all but the last. 300 becomes
// AC 02, and 0 is still one byte.
void WireWriter::uvarint(uint64_t v) {
  while (v >= 0x80) {
    out_.push_back(static_cast<uint8_t>(v | 0x80));
    v >>= 7;
  }
  out_.push_back(static_cast<uint8_t>(v));
}

// Callers run this before they advance pos_, so pos_ never passes the end and remaining() cannot
// wrap around.
void WireReader::need(size_t n) const {
  if (remaining() < n)
    throw ProtocolError(Reason::Malformed, fmt::format("message ends early: {} bytes needed at {}, {} left", n,
                                                       pos_, remaining()));
}

bool WireReader::boolean() {
  const uint8_t b = u8();
  if (b > 1) throw ProtocolError(Reason::Malformed, fmt::format("a flag holds {} (0 or 1 expected)", b));
  return b == 1;
}

uint64_t WireReader::uvarint() {
  uint64_t v = 0;
  // Shifts run 0, 7, up to 63, which allows ten bytes, enough for 64 bits. The bound also keeps
  // the shift below the width of the type.
  for (int shift = 0; shift < 64; shift += 7) {
    const uint8_t b = u8();
    v |= static_cast<uint64_t>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) return v;
  }
  throw ProtocolError(Reason::Malformed, "a number runs over ten bytes");
}

int32_t WireReader::svarint32() {
  const int64_t v = svarint();
  if (v < INT32_MIN || v > INT32_MAX) throw ProtocolError(Reason::Malformed, fmt::format("{} does not fit 32 bits", v));
  return static_cast<int32_t>(v);
}

uint32_t WireReader::count(uint32_t max, const char* what) {
  const uint64_t v = uvarint();
  if (v > max) throw ProtocolError(Reason::TooLarge, fmt::format("{}: {} over the limit of {}", what, v, max));
  return static_cast<uint32_t>(v);
}

float WireReader::f32() {
  const float v = fixed<float>();
  if (!std::isfinite(v)) throw ProtocolError(Reason::Malformed, "a number is not finite");
  return v;
}

std::string WireReader::text(size_t maxBytes, const char* what) {
  const auto b = bytes(maxBytes, what);
  std::string s(reinterpret_cast<const char*>(b.data()), b.size());
  if (!validUtf8(s)) throw ProtocolError(Reason::Malformed, fmt::format("{} is not UTF-8", what));
  return s;
}

// The result points into the reader's input and is valid only as long as that buffer; text()
// copies it into a string. The limit is tested before need(), so an oversized length is reported
// as TooLarge even when the bytes are not there.
std::span<const uint8_t> WireReader::bytes(size_t maxBytes, const char* what) {
  const uint64_t n = uvarint();
  if (n > maxBytes)
    throw ProtocolError(Reason::TooLarge, fmt::format("{}: {} bytes over the limit of {}", what, n, maxBytes));
  need(n);
  auto out = in_.subspan(pos_, n);
  pos_ += n;
  return out;
}

void WireReader::expectEnd(const char* what) const {
  if (!atEnd())
    throw ProtocolError(Reason::Malformed, fmt::format("{}: {} bytes left over", what, remaining()));
}

}  // namespace realtime::protocol
