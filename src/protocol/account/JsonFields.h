#pragma once
// Reading and writing the JSON records. A record lists its fields once, in declaration order:
//   template <class Self, class F> static void fields(Self& self, F&& f) { f("reqID", self.reqID); ... }
// and writeRecord / readRecord use that list both ways. Reading follows the records' rule: a field
// absent from the text (or null) keeps the record's default, fields the record lacks are ignored,
// and a field of the wrong type is a ProtocolError naming it. What the server reads from a client
// (a request, a record to store) is read with Nulls::Refused: null there is a wrong type too, never
// a default that gets stored. Writing keeps the listed order and writes doubles so that they read
// back as the same number.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace account::json {

using Object = nlohmann::ordered_json;

// Parses a whole text as one JSON object; white space around it is allowed.
Object parseObject(std::string_view text, const char* recordName);
std::string dump(const Object& object);

// A null is the field's default (what the client reads) unless `nulls` refuses it as a wrong type.
enum class Nulls { KeepDefault, Refused };

void read(const Object& o, const char* field, int32_t& value, Nulls nulls = Nulls::KeepDefault);
void read(const Object& o, const char* field, int64_t& value, Nulls nulls = Nulls::KeepDefault);
void read(const Object& o, const char* field, uint8_t& value, Nulls nulls = Nulls::KeepDefault);
void read(const Object& o, const char* field, double& value, Nulls nulls = Nulls::KeepDefault);
void read(const Object& o, const char* field, bool& value, Nulls nulls = Nulls::KeepDefault);
void read(const Object& o, const char* field, std::string& value, Nulls nulls = Nulls::KeepDefault);

template <class Record>
std::string writeRecord(const Record& record) {
  Object o = Object::object();
  Record::fields(record, [&o](const char* name, const auto& value) { o[name] = value; });
  return dump(o);
}

template <class Record>
Record readRecord(std::string_view text, const char* recordName, Nulls nulls = Nulls::KeepDefault) {
  const Object o = parseObject(text, recordName);
  Record record;
  Record::fields(record, [&o, nulls](const char* name, auto& value) { read(o, name, value, nulls); });
  return record;
}

}  // namespace account::json
