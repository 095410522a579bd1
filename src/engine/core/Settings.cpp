/*
 * Keeps typed values in a map that is filled once from the file at construction and then changed
 * only in memory. Each value is stored in the file as an object with one member whose key names
 * its type, so an integer, a float and a text keep their types across a restart. Changes raise the
 * dirty flag, and only a successful save() lowers it.
 */
#include "engine/core/Settings.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "engine/base/DurableFile.h"

namespace engine {

Settings::Settings(std::filesystem::path file, spdlog::logger& log) : file_(std::move(file)), log_(log) { load(); }

void Settings::load() {
  std::error_code ec;
  // The overload with an error code does not throw. With no file, as on a first start, the
  // settings stay empty and nothing is logged.
  if (!std::filesystem::exists(file_, ec)) return;
  std::ifstream in(file_, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  try {
    auto doc = nlohmann::json::parse(buffer.str());
    const auto& values = doc.at("values");
    if (!values.is_object()) throw std::runtime_error("values is not an object");
    // Filled separately, so entries are taken over only once every one of them has been read.
    std::map<std::string, Value> loaded;
    for (auto it = values.begin(); it != values.end(); ++it) {
      const auto& v = it.value();
      // Exactly one member keeps the type unambiguous: {"i": 3} is an integer, while {"i": 3, "f":
      // 1.5} rejects the whole file.
      if (!v.is_object() || v.size() != 1) throw std::runtime_error("bad entry " + it.key());
      if (v.contains("i")) loaded[it.key()] = v["i"].get<int32_t>();
      else if (v.contains("f")) loaded[it.key()] = v["f"].get<float>();
      else if (v.contains("s")) loaded[it.key()] = v["s"].get<std::string>();
      else throw std::runtime_error("bad entry " + it.key());
    }
    values_ = std::move(loaded);
  } catch (const std::exception& e) {
    log_.error("Stored settings in {} are unreadable ({}); starting with empty settings", file_.string(), e.what());
    values_.clear();
  }
}

bool Settings::hasKey(const std::string& key) const { return values_.count(key) > 0; }

int32_t Settings::getInt(const std::string& key, int32_t fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  // No conversion between types: after setInt("volume", 1), getFloat("volume", 0.5f) answers 0.5.
  if (auto* v = std::get_if<int32_t>(&it->second)) return *v;
  return fallback;
}

float Settings::getFloat(const std::string& key, float fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (auto* v = std::get_if<float>(&it->second)) return *v;
  return fallback;
}

std::string Settings::getString(const std::string& key, const std::string& fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (auto* v = std::get_if<std::string>(&it->second)) return *v;
  return fallback;
}

void Settings::setInt(const std::string& key, int32_t value) {
  values_[key] = value;
  dirty_ = true;
}
void Settings::setFloat(const std::string& key, float value) {
  // JSON has no infinity or NaN: such a value would be written as null and make the whole file
  // unreadable on the next start, losing every other setting with it.
  if (!std::isfinite(value)) {
    log_.warn("Stored settings: {} is not a number ({}); kept as it was", key, value);
    return;
  }
  values_[key] = value;
  dirty_ = true;
}
void Settings::setString(const std::string& key, const std::string& value) {
  values_[key] = value;
  dirty_ = true;
}
void Settings::deleteKey(const std::string& key) {
  if (values_.erase(key)) dirty_ = true;
}
void Settings::deleteAll() {
  values_.clear();
  dirty_ = true;
}

bool Settings::save() {
  // Starts as an object because a default json value is null: with no settings it is written as
  // {}, which load() accepts.
  nlohmann::json values = nlohmann::json::object();
  for (const auto& [key, value] : values_) {
    if (auto* i = std::get_if<int32_t>(&value)) values[key] = {{"i", *i}};
    else if (auto* f = std::get_if<float>(&value)) values[key] = {{"f", *f}};
    else values[key] = {{"s", std::get<std::string>(value)}};
  }
  const std::string text = nlohmann::json{{"version", 1}, {"values", values}}.dump(1);
  // Mode 0600 lets only the file's owner read and write it.
  const bool ok = writeFileDurably(file_, text, 0600);
  // After a failed write the flag stays up, so dirty() still tells that there are changes to save.
  if (ok) dirty_ = false;
  else log_.error("Could not save stored settings to {}", file_.string());
  return ok;
}

}  // namespace engine
