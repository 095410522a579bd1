#pragma once
// Reading and writing the JSON records. A record lists its fields once, in declaration order:
//   template <class Self, class F> static void fields(Self& self, F&& f) { f("reqID", self.reqID); ... }
// and writeRecord / readRecord use that list both ways. Reading follows the records' rule: a field
// absent from the text (or null) keeps the record's default, fields the record lacks are ignored,
// and a field of the wrong type is a ProtocolError naming it. Writing keeps the listed order and
// writes doubles so that they read back as the same number.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace account::json {

using Object = nlohmann::ordered_json;

// Parses a whole text as one JSON object; white space around it is allowed.
Object parseObject(std::string_view text, const char* recordName);
std::string dump(const Object& object);

void read(const Object& o, const char* field, int32_t& value);
void read(const Object& o, const char* field, int64_t& value);
void read(const Object& o, const char* field, uint8_t& value);
void read(const Object& o, const char* field, double& value);
void read(const Object& o, const char* field, bool& value);
void read(const Object& o, const char* field, std::string& value);

template <class Record>
std::string writeRecord(const Record& record) {
  Object o = Object::object();
  Record::fields(record, [&o](const char* name, const auto& value) { o[name] = value; });
  return dump(o);
}

template <class Record>
Record readRecord(std::string_view text, const char* recordName) {
  const Object o = parseObject(text, recordName);
  Record record;
  Record::fields(record, [&o](const char* name, auto& value) { read(o, name, value); });
  return record;
}

}  // namespace account::json
