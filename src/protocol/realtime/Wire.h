#pragma once
// Byte-level encoding of the room protocol: little-endian fixed-size numbers, LEB128 varints
// (signed ones zigzag-encoded) and length-prefixed UTF-8 texts. The reader checks every length
// against what is left of the buffer, so a short or lying packet ends in a ProtocolError instead
// of a read past its end.
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "protocol/realtime/Reason.h"

namespace realtime::protocol {

class ProtocolError : public std::runtime_error {
 public:
  ProtocolError(Reason reason, const std::string& what) : std::runtime_error(what), reason_(reason) {}
  Reason reason() const { return reason_; }

 private:
  Reason reason_;
};

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool validUtf8(std::string_view text);

class WireWriter {
 public:
  explicit WireWriter(std::vector<uint8_t>& out) : out_(out) {}

  void u8(uint8_t v) { out_.push_back(v); }
  void boolean(bool v) { out_.push_back(v ? 1 : 0); }
  void uvarint(uint64_t v);
  void svarint(int64_t v) { uvarint((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63)); }
  void f32(float v) { fixed(v); }
  void f64(double v) { fixed(v); }
  void vec3(const glm::vec3& v) { f32(v.x), f32(v.y), f32(v.z); }
  void quat(const glm::quat& q) { f32(q.x), f32(q.y), f32(q.z), f32(q.w); }
  void text(std::string_view s) {
    uvarint(s.size());
    raw(s.data(), s.size());
  }
  void bytes(std::span<const uint8_t> b) {
    uvarint(b.size());
    raw(b.data(), b.size());
  }
  void raw(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    out_.insert(out_.end(), p, p + size);
  }
  size_t size() const { return out_.size(); }

 private:
  template <class T>
  void fixed(T v) {
    static_assert(std::endian::native == std::endian::little, "the wire format is little-endian");
    raw(&v, sizeof v);
  }
  std::vector<uint8_t>& out_;
};

class WireReader {
 public:
  explicit WireReader(std::span<const uint8_t> in) : in_(in) {}

  uint8_t u8() {
    need(1);
    return in_[pos_++];
  }
  bool boolean();
  uint64_t uvarint();
  int64_t svarint() {
    const uint64_t z = uvarint();
    return static_cast<int64_t>((z >> 1) ^ (~(z & 1) + 1));
  }
  // A signed varint that must fit in 32 bits.
  int32_t svarint32();
  // An unsigned varint no larger than `max`.
  uint32_t count(uint32_t max, const char* what);
  float f32();  ///< finite values only: a NaN or infinity is malformed
  double f64() { return fixed<double>(); }
  glm::vec3 vec3() {
    glm::vec3 v;
    v.x = f32(), v.y = f32(), v.z = f32();
    return v;
  }
  glm::quat quat() {
    glm::quat q;
    q.x = f32(), q.y = f32(), q.z = f32(), q.w = f32();
    return q;
  }
  // A UTF-8 text of at most `maxBytes` bytes.
  std::string text(size_t maxBytes, const char* what);
  // A byte string of at most `maxBytes`, viewed in place.
  std::span<const uint8_t> bytes(size_t maxBytes, const char* what);

  size_t remaining() const { return in_.size() - pos_; }
  size_t position() const { return pos_; }
  bool atEnd() const { return pos_ == in_.size(); }
  void expectEnd(const char* what) const;

 private:
  template <class T>
  T fixed() {
    need(sizeof(T));
    T v;
    std::memcpy(&v, in_.data() + pos_, sizeof v);
    pos_ += sizeof v;
    return v;
  }
  void need(size_t n) const;
  std::span<const uint8_t> in_;
  size_t pos_ = 0;
};

}  // namespace realtime::protocol
