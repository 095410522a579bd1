#pragma once
// One view's state for one tick: the owner writes its values in a fixed order and every other
// device reads them back in the same order. There are no type tags, so the writing and the
// reading code must agree (serialize() lets one function do both). Sizes on the wire: a flag or a
// byte 1, an integer 1 to 5 (zigzag varint), a float 4, a vector 12, a quaternion 16, a text its
// length plus 1 or 2.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "protocol/realtime/Wire.h"

namespace realtime::protocol {

class StateStream {
 public:
  // A stream that appends to `out` (the owner's side).
  static StateStream writing(std::vector<uint8_t>& out) { return StateStream(&out, {}); }
  // A stream over the bytes another device wrote.
  static StateStream reading(std::span<const uint8_t> in) { return StateStream(nullptr, in); }
  StateStream(const StateStream&) = delete;  // holds references into itself
  StateStream& operator=(const StateStream&) = delete;

  bool isWriting() const { return out_ != nullptr; }
  bool isReading() const { return out_ == nullptr; }

  void writeBool(bool v) { w().boolean(v); }
  void writeByte(uint8_t v) { w().u8(v); }
  void writeInt(int32_t v) { w().svarint(v); }
  void writeFloat(float v);  ///< finite values only
  void writeVector3(const glm::vec3& v);
  void writeQuaternion(const glm::quat& q);
  void writeString(std::string_view s);  ///< at most kMaxTextValueBytes of UTF-8

  // Each read throws a ProtocolError when the owner wrote fewer values (or other types).
  bool readBool() { return r().boolean(); }
  uint8_t readByte() { return r().u8(); }
  int32_t readInt() { return r().svarint32(); }
  float readFloat() { return r().f32(); }
  glm::vec3 readVector3() { return r().vec3(); }
  glm::quat readQuaternion() { return r().quat(); }
  std::string readString();

  // Writes the value on the owner, replaces it with the next value read on the others.
  void serialize(bool& v) { isWriting() ? writeBool(v) : void(v = readBool()); }
  void serialize(uint8_t& v) { isWriting() ? writeByte(v) : void(v = readByte()); }
  void serialize(int32_t& v) { isWriting() ? writeInt(v) : void(v = readInt()); }
  void serialize(float& v) { isWriting() ? writeFloat(v) : void(v = readFloat()); }
  void serialize(glm::vec3& v) { isWriting() ? writeVector3(v) : void(v = readVector3()); }
  void serialize(glm::quat& q) { isWriting() ? writeQuaternion(q) : void(q = readQuaternion()); }
  void serialize(std::string& s) { isWriting() ? writeString(s) : void(s = readString()); }

  size_t bytesWritten() const { return out_ ? out_->size() - start_ : 0; }
  bool atEnd() const { return isReading() && reader_.atEnd(); }

 private:
  StateStream(std::vector<uint8_t>* out, std::span<const uint8_t> in)
      : out_(out), start_(out ? out->size() : 0), writer_(out ? *out : scratch_), reader_(in) {}
  WireWriter& w();
  WireReader& r();
  std::vector<uint8_t>* out_;
  size_t start_;
  std::vector<uint8_t> scratch_;
  WireWriter writer_;
  WireReader reader_;
};

}  // namespace realtime::protocol
