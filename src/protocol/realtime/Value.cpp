/*
 * Converts a variant value to and from its tagged wire form, and gives it a readable form for logs
 * and errors. The tag is the variant's index, so write() and read() agree only while the Type
 * enumerators and the variant's alternatives stay in the same order. The property helpers build on
 * this: one measures a whole map by encoding it, the other applies an update in which null means
 * removal.
 */
#include "protocol/realtime/Value.h"

#include <cmath>

#include <fmt/format.h>

#include "protocol/realtime/Limits.h"
#include "protocol/realtime/Wire.h"

namespace realtime::protocol {

const char* typeName(Value::Type type) {
  switch (type) {
    case Value::Type::Null: return "null";
    case Value::Type::Bool: return "bool";
    case Value::Type::Int: return "int";
    case Value::Type::Long: return "long";
    case Value::Type::Float: return "float";
    case Value::Type::Double: return "double";
    case Value::Type::String: return "string";
    case Value::Type::Vector3: return "vector3";
    case Value::Type::Quaternion: return "quaternion";
  }
  return "?";
}

// An Int is widened without loss. Any other type falls through to get(), which throws a
// ValueTypeError unless the value is a Long, so a Float is never rounded to fit.
int64_t Value::asLong() const {
  if (auto* i = std::get_if<int32_t>(&v_)) return *i;
  return get<int64_t>("a long integer");
}

double Value::asDouble() const {
  if (auto* f = std::get_if<float>(&v_)) return *f;
  return get<double>("a double");
}

// std::visit picks the overload for the type held. The suffixes keep types apart: an Int 42 gives
// 42, a Long 42 gives 42L and a Float 1.5 gives 1.5f. Quotes inside a text are not escaped, so the
// result is for people and not for parsing. get() puts it in its error message as well.
std::string Value::describe() const {
  struct {
    std::string operator()(std::monostate) const { return "null"; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(int32_t i) const { return std::to_string(i); }
    std::string operator()(int64_t i) const { return std::to_string(i) + "L"; }
    std::string operator()(float f) const { return fmt::format("{}f", f); }
    std::string operator()(double d) const { return fmt::format("{}", d); }
    std::string operator()(const std::string& s) const { return fmt::format("\"{}\"", s); }
    std::string operator()(const glm::vec3& v) const { return fmt::format("({}, {}, {})", v.x, v.y, v.z); }
    std::string operator()(const glm::quat& q) const { return fmt::format("({}, {}, {}, {})", q.x, q.y, q.z, q.w); }
  } visitor;
  return std::visit(visitor, v_);
}

// The tag goes first because read() needs it to choose the payload's decoder. A null is the tag
// alone, one byte; a Bool takes two.
void Value::write(WireWriter& w) const {
  w.u8(static_cast<uint8_t>(type()));
  switch (type()) {
    case Type::Null: break;
    case Type::Bool: w.boolean(std::get<bool>(v_)); break;
    case Type::Int: w.svarint(std::get<int32_t>(v_)); break;
    case Type::Long: w.svarint(std::get<int64_t>(v_)); break;
    case Type::Float: w.f32(std::get<float>(v_)); break;
    case Type::Double: w.f64(std::get<double>(v_)); break;
    case Type::String: w.text(std::get<std::string>(v_)); break;
    case Type::Vector3: w.vec3(std::get<glm::vec3>(v_)); break;
    case Type::Quaternion: w.quat(std::get<glm::quat>(v_)); break;
  }
}

Value Value::read(WireReader& r) {
  const uint8_t tag = r.u8();
  switch (static_cast<Type>(tag)) {
    case Type::Null: return Value();
    case Type::Bool: return Value(r.boolean());
    case Type::Int: return Value(r.svarint32());
    case Type::Long: return Value(r.svarint());
    case Type::Float: return Value(r.f32());
    // f64() accepts any bit pattern, unlike f32(), so the check for NaN and infinity is made here.
    case Type::Double: {
      const double d = r.f64();
      if (!std::isfinite(d)) throw ProtocolError(Reason::Malformed, "a number is not finite");
      return Value(d);
    }
    case Type::String: return Value(r.text(kMaxTextValueBytes, "text value"));
    case Type::Vector3: return Value(r.vec3());
    case Type::Quaternion: return Value(r.quat());
  }
  // Reached when the tag byte matches no enumerator, for example 9, one past Quaternion. The
  // payload's length is then unknown, so the reader could not skip it and go on.
  throw ProtocolError(Reason::Malformed, fmt::format("unknown value type {}", tag));
}

// Encodes into a temporary buffer, so the size follows the real encoding. The key "hp" with an Int
// 5 takes 5 bytes: length 1, key 2, tag 1, payload 1. The number of entries is not included.
size_t encodedSize(const Properties& properties) {
  std::vector<uint8_t> buffer;
  WireWriter w(buffer);
  for (const auto& [key, value] : properties) {
    w.text(key);
    value.write(w);
  }
  return buffer.size();
}

void merge(Properties& into, const Properties& update) {
  for (const auto& [key, value] : update) {
    // Nulls are erased and not stored, so merging leaves no null entry behind for the keys it
    // touches. Erasing a key that is absent does nothing.
    if (value.isNull()) into.erase(key);
    else into[key] = value;
  }
}

size_t Value::encodedSize() const {
  std::vector<uint8_t> buffer;
  WireWriter w(buffer);
  write(w);
  return buffer.size();
}

}  // namespace realtime::protocol
