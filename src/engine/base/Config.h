#pragma once
// The one configuration file (TOML) that the client, the account server and the room service
// read. Each program reads its own section through the typed getters below; a missing key takes
// the given default, a key of the wrong type or an unreadable file is a ConfigError naming it.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace toml { inline namespace v3 { class table; } }

namespace engine {

class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Config {
 public:
  Config();  // an empty configuration: every getter answers its default
  ~Config();
  Config(const Config&);
  Config& operator=(const Config&);
  Config(Config&&) noexcept;
  Config& operator=(Config&&) noexcept;

  static Config fromFile(const std::filesystem::path& path);
  static Config fromString(const std::string& text, const std::string& sourceName = "config");

  // Keys are dotted paths such as "account.game_port".
  bool has(const std::string& key) const;
  std::string string(const std::string& key, const std::string& fallback = {}) const;
  int64_t integer(const std::string& key, int64_t fallback = 0) const;
  double number(const std::string& key, double fallback = 0) const;
  bool boolean(const std::string& key, bool fallback = false) const;
  std::vector<std::string> strings(const std::string& key) const;
  // A path setting; a relative path is taken from the program's working directory.
  std::filesystem::path path(const std::string& key, const std::filesystem::path& fallback = {}) const;
  // A required hex setting of exactly `bytes` bytes (for example a cipher key).
  std::vector<uint8_t> hexBytes(const std::string& key, size_t bytes) const;
  // A required text setting of exactly `chars` characters.
  std::string fixedString(const std::string& key, size_t chars) const;

  // Replaces or adds one value (tests and command-line overrides).
  void set(const std::string& key, const std::string& value);
  void set(const std::string& key, int64_t value);
  void set(const std::string& key, double value);
  void set(const std::string& key, bool value);

  const std::string& sourceName() const { return source_; }

 private:
  std::unique_ptr<toml::table> table_;
  std::string source_;
};

// The secrets every program shares. They live only in the configuration (generated under var/ by
// the setup tool) and are never logged.
struct Keys {
  std::vector<uint8_t> aesKey;  ///< socket and version-answer cipher key, 32 bytes
  std::vector<uint8_t> aesIv;   ///< its fixed IV, 16 bytes
  std::string usernameKey;      ///< stored-username cipher key, 16 ASCII characters

  static Keys fromConfig(const Config& config);
};

}  // namespace engine
