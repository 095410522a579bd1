/*
 * Holds the checked part of the state stream. Writes go through w() and reads through r(), which
 * refuse use in the wrong direction, and floats and texts are checked before they reach the
 * buffer, so a bad value fails on the owner and not on the devices that read it.
 */
#include "protocol/realtime/StateStream.h"

#include <cmath>
#include <stdexcept>

#include "protocol/realtime/Limits.h"

namespace realtime::protocol {

// A reading stream's writer_ is bound to scratch_, so without this throw the bytes would end up
// there unnoticed.
WireWriter& StateStream::w() {
  if (!out_) throw std::logic_error("writing to a state stream that is being read");
  return writer_;
}

WireReader& StateStream::r() {
  if (out_) throw std::logic_error("reading from a state stream that is being written");
  return reader_;
}

void StateStream::writeFloat(float v) {
  if (!std::isfinite(v)) throw ProtocolError(Reason::Malformed, "a state value is not finite");
  w().f32(v);
}

void StateStream::writeVector3(const glm::vec3& v) {
  writeFloat(v.x), writeFloat(v.y), writeFloat(v.z);
}

// The order x, y, z, w has to match WireReader::quat(), since the wire carries no field names.
void StateStream::writeQuaternion(const glm::quat& q) {
  writeFloat(q.x), writeFloat(q.y), writeFloat(q.z), writeFloat(q.w);
}

void StateStream::writeString(std::string_view s) {
  if (s.size() > kMaxTextValueBytes) throw ProtocolError(Reason::TooLarge, "a state text over the limit");
  if (!validUtf8(s)) throw ProtocolError(Reason::Malformed, "a state text is not UTF-8");
  w().text(s);
}

// Uses the same limit as writeString(), so any text the owner may send is accepted here.
std::string StateStream::readString() { return r().text(kMaxTextValueBytes, "state text"); }

}  // namespace realtime::protocol
