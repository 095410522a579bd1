#pragma once
// The values that shared properties and remote-call parameters carry: nothing (null), a flag, a
// 32- or 64-bit integer, a float or double, a UTF-8 text, a 3-vector or a quaternion. On the
// wire each is a one-byte type tag followed by its payload.
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace realtime::protocol {

class WireReader;
class WireWriter;

// Asked a value for a type it does not hold.
class ValueTypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Value {
 public:
  enum class Type : uint8_t { Null = 0, Bool, Int, Long, Float, Double, String, Vector3, Quaternion };

  Value() = default;
  Value(bool v) : v_(v) {}
  Value(int32_t v) : v_(v) {}
  Value(int64_t v) : v_(v) {}
  Value(float v) : v_(v) {}
  Value(double v) : v_(v) {}
  Value(const char* v) : v_(std::string(v)) {}
  Value(std::string v) : v_(std::move(v)) {}
  Value(const glm::vec3& v) : v_(v) {}
  Value(const glm::quat& v) : v_(v) {}

  Type type() const { return static_cast<Type>(v_.index()); }
  bool isNull() const { return type() == Type::Null; }

  bool asBool() const { return get<bool>("a flag"); }
  int32_t asInt() const { return get<int32_t>("an integer"); }
  int64_t asLong() const;   ///< an Int widens
  float asFloat() const { return get<float>("a float"); }
  double asDouble() const;  ///< a Float widens
  const std::string& asString() const { return get<std::string>("a text"); }
  glm::vec3 asVector3() const { return get<glm::vec3>("a vector"); }
  glm::quat asQuaternion() const { return get<glm::quat>("a quaternion"); }

  bool operator==(const Value& o) const { return v_ == o.v_; }
  // A short form for logs: 42, "text", (1, 2, 3)...
  std::string describe() const;

  void write(WireWriter& w) const;
  static Value read(WireReader& r);
  size_t encodedSize() const;

 private:
  template <class T>
  const T& get(const char* what) const {
    if (auto* p = std::get_if<T>(&v_)) return *p;
    throw ValueTypeError(std::string("expected ") + what + ", found " + describe());
  }
  std::variant<std::monostate, bool, int32_t, int64_t, float, double, std::string, glm::vec3, glm::quat> v_;
};

const char* typeName(Value::Type type);

// Shared properties: key to value. A null value in an update removes the key.
using Properties = std::map<std::string, Value>;

// Bytes the properties take on the wire (keys and values).
size_t encodedSize(const Properties& properties);
// Applies an update: a null value removes its key, any other sets it.
void merge(Properties& into, const Properties& update);

}  // namespace realtime::protocol
