#pragma once
// Stored settings of one device: integers, floats and texts by key, kept in memory and written
// to <data dir>/settings.json by save(). A save writes a temporary file, flushes it to disk and
// renames it over the old one, so a crash leaves the old or the new file, never half of one.
// An unreadable file is reported in the log and read as empty settings.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <variant>

namespace spdlog {
class logger;
}

namespace engine {

class Settings {
 public:
  Settings(std::filesystem::path file, spdlog::logger& log);

  bool hasKey(const std::string& key) const;
  // A key that is absent or holds another type answers the default.
  int32_t getInt(const std::string& key, int32_t fallback = 0) const;
  float getFloat(const std::string& key, float fallback = 0) const;
  std::string getString(const std::string& key, const std::string& fallback = {}) const;
  void setInt(const std::string& key, int32_t value);
  void setFloat(const std::string& key, float value);  ///< refuses infinity and NaN (with a log line)
  void setString(const std::string& key, const std::string& value);
  void deleteKey(const std::string& key);
  void deleteAll();
  // Writes the settings out; false (and a log line) when the file cannot be written.
  bool save();
  bool dirty() const { return dirty_; }

  const std::filesystem::path& file() const { return file_; }

 private:
  void load();
  using Value = std::variant<int32_t, float, std::string>;
  std::filesystem::path file_;
  spdlog::logger& log_;
  std::map<std::string, Value> values_;
  bool dirty_ = false;
};

}  // namespace engine
