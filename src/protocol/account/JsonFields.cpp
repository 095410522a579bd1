#include "protocol/account/JsonFields.h"

#include <cmath>
#include <limits>

#include "protocol/account/ProtocolError.h"

namespace account::json {

Object parseObject(std::string_view text, const char* recordName) {
  Object o;
  try {
    o = Object::parse(text.begin(), text.end());
  } catch (const nlohmann::json::parse_error& e) {
    // Only the position: the parser's own message quotes the text, which may be a player's data.
    throw ProtocolError(std::string(recordName) + ": not JSON (error at byte " + std::to_string(e.byte) + ")");
  } catch (const nlohmann::json::exception&) {
    throw ProtocolError(std::string(recordName) + ": not JSON");
  }
  if (!o.is_object()) throw ProtocolError(std::string(recordName) + ": not a JSON object");
  return o;
}

std::string dump(const Object& object) {
  // Texts read from outside were checked as UTF-8 by the parser; replace keeps a stray byte from
  // ever turning a reply into an exception.
  return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {
const Object* find(const Object& o, const char* field) {
  auto it = o.find(field);
  if (it == o.end() || it->is_null()) return nullptr;
  return &*it;
}

[[noreturn]] void wrongType(const char* field, const char* want) {
  throw ProtocolError(std::string("field '") + field + "' must be " + want);
}

// An integer in [lo, hi]; a number with a fraction of zero (5.0) counts as that integer.
int64_t integerIn(const Object& v, const char* field, int64_t lo, int64_t hi, const char* want) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(hi)) wrongType(field, want);
    return static_cast<int64_t>(u);
  }
  if (v.is_number_integer()) {
    const auto i = v.get<int64_t>();
    if (i < lo || i > hi) wrongType(field, want);
    return i;
  }
  if (v.is_number_float()) {
    const double d = v.get<double>();
    // 2^63 rounds to the double of INT64_MAX: a value that large is out of range too.
    const bool pastLargest = hi == std::numeric_limits<int64_t>::max() ? d >= static_cast<double>(hi) : d > static_cast<double>(hi);
    if (std::trunc(d) != d || d < static_cast<double>(lo) || pastLargest) wrongType(field, want);
    return static_cast<int64_t>(d);
  }
  wrongType(field, want);
}
}  // namespace

void read(const Object& o, const char* field, int32_t& value) {
  if (const auto* v = find(o, field))
    value = static_cast<int32_t>(integerIn(*v, field, std::numeric_limits<int32_t>::min(),
                                           std::numeric_limits<int32_t>::max(), "a 32-bit integer"));
}

void read(const Object& o, const char* field, int64_t& value) {
  if (const auto* v = find(o, field))
    value = integerIn(*v, field, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                      "a 64-bit integer");
}

void read(const Object& o, const char* field, uint8_t& value) {
  if (const auto* v = find(o, field)) value = static_cast<uint8_t>(integerIn(*v, field, 0, 255, "an integer from 0 to 255"));
}

void read(const Object& o, const char* field, double& value) {
  if (const auto* v = find(o, field)) {
    if (!v->is_number()) wrongType(field, "a number");
    value = v->get<double>();
  }
}

void read(const Object& o, const char* field, bool& value) {
  if (const auto* v = find(o, field)) {
    if (!v->is_boolean()) wrongType(field, "true or false");
    value = v->get<bool>();
  }
}

void read(const Object& o, const char* field, std::string& value) {
  if (const auto* v = find(o, field)) {
    if (!v->is_string()) wrongType(field, "a text");
    value = v->get<std::string>();
  }
}

}  // namespace account::json
