/*
 * Holds one parsed TOML table and answers typed questions about it. A getter finds its node
 * through lookup, gives the fallback (or an empty list) when there is none, and throws through
 * wrongType when the node has another type; hexBytes and fixedString test has first because they
 * accept no absence. The set overloads write to the same table by way of sectionFor, so later
 * reads see them. A moved-from Config has no table left and must be assigned again before it is
 * read or changed.
 */
#include "engine/base/Config.h"

#include <toml++/toml.h>

#include <fmt/format.h>

#include "engine/base/Hex.h"

namespace engine {

Config::Config() : table_(std::make_unique<toml::table>()), source_("defaults") {}
Config::~Config() = default;
// Copies the table itself, not the pointer, so a later set on one object does not show in the
// other.
Config::Config(const Config& o) : table_(std::make_unique<toml::table>(*o.table_)), source_(o.source_) {}
Config& Config::operator=(const Config& o) {
  if (this != &o) {
    // The new table is complete before the old one is released, so a copy that throws leaves the
    // old settings in place.
    table_ = std::make_unique<toml::table>(*o.table_);
    source_ = o.source_;
  }
  return *this;
}
Config::Config(Config&&) noexcept = default;
Config& Config::operator=(Config&&) noexcept = default;

Config Config::fromFile(const std::filesystem::path& path) {
  Config c;
  try {
    c.table_ = std::make_unique<toml::table>(toml::parse_file(path.string()));
  } catch (const toml::parse_error& e) {
    // The parser's own exception type is turned into ConfigError here, so callers need to catch
    // only that one.
    throw ConfigError(fmt::format("{}: line {}: {}", path.string(), e.source().begin.line, e.description()));
  }
  c.source_ = path.string();
  return c;
}

Config Config::fromString(const std::string& text, const std::string& sourceName) {
  Config c;
  try {
    c.table_ = std::make_unique<toml::table>(toml::parse(text, sourceName));
  } catch (const toml::parse_error& e) {
    throw ConfigError(fmt::format("{}: line {}: {}", sourceName, e.source().begin.line, e.description()));
  }
  c.source_ = sourceName;
  return c;
}

namespace {
// Follows the dotted path through nested tables. When some part of it is missing the view is empty
// and tests false, which the getters take as "not set".
toml::node_view<const toml::node> lookup(const toml::table& t, const std::string& key) {
  return t.at_path(key);
}
// Being noreturn, it lets the getters end with this call and no return statement.
[[noreturn]] void wrongType(const Config& c, const std::string& key, const char* want) {
  throw ConfigError(fmt::format("{}: setting '{}' must be {}", c.sourceName(), key, want));
}
}  // namespace

bool Config::has(const std::string& key) const { return static_cast<bool>(lookup(*table_, key)); }

std::string Config::string(const std::string& key, const std::string& fallback) const {
  auto v = lookup(*table_, key);
  if (!v) return fallback;
  // Nothing is converted to text: a setting of 80 without quotes throws rather than reading as
  // "80".
  if (auto s = v.value<std::string>(); s && v.is_string()) return *s;
  wrongType(*this, key, "a text");
}

int64_t Config::integer(const std::string& key, int64_t fallback) const {
  auto v = lookup(*table_, key);
  if (!v) return fallback;
  // A float is refused even when it is whole, so 3.0 throws here.
  if (v.is_integer()) return *v.value<int64_t>();
  wrongType(*this, key, "an integer");
}

double Config::number(const std::string& key, double fallback) const {
  auto v = lookup(*table_, key);
  if (!v) return fallback;
  // Integers count as numbers too: a setting of 3 reads as 3.0.
  if (v.is_number()) return *v.value<double>();
  wrongType(*this, key, "a number");
}

bool Config::boolean(const std::string& key, bool fallback) const {
  auto v = lookup(*table_, key);
  if (!v) return fallback;
  if (v.is_boolean()) return *v.value<bool>();
  wrongType(*this, key, "true or false");
}

std::vector<std::string> Config::strings(const std::string& key) const {
  auto v = lookup(*table_, key);
  std::vector<std::string> out;
  if (!v) return out;
  const auto* arr = v.as_array();
  // A single text is not taken as a list of one.
  if (!arr) wrongType(*this, key, "a list of texts");
  for (const auto& item : *arr) {
    auto s = item.value<std::string>();
    // One wrong element rejects the whole list: ["a", 1] throws, it does not give just "a".
    if (!s || !item.is_string()) wrongType(*this, key, "a list of texts");
    out.push_back(*s);
  }
  return out;
}

std::filesystem::path Config::path(const std::string& key, const std::filesystem::path& fallback) const {
  auto text = string(key, fallback.string());
  // Empty text means "no path" and stays empty, rather than becoming some absolute path. The
  // fallback takes the same route, so a relative fallback is made absolute too.
  if (text.empty()) return {};
  std::filesystem::path p(text);
  return p.is_absolute() ? p : std::filesystem::absolute(p);
}

std::vector<uint8_t> Config::hexBytes(const std::string& key, size_t bytes) const {
  if (!has(key)) throw ConfigError(fmt::format("{}: setting '{}' is missing", source_, key));
  auto decoded = hexDecode(string(key));
  // Bad digits, an odd length and a wrong size share one message, given in digits: 32 bytes asks
  // for 64. The value itself is left out of the message.
  if (!decoded || decoded->size() != bytes)
    throw ConfigError(fmt::format("{}: setting '{}' must be {} hex digits", source_, key, bytes * 2));
  return *decoded;
}

std::string Config::fixedString(const std::string& key, size_t chars) const {
  if (!has(key)) throw ConfigError(fmt::format("{}: setting '{}' is missing", source_, key));
  auto s = string(key);
  // The size is counted in bytes, so a UTF-8 character outside ASCII counts more than once.
  if (s.size() != chars)
    throw ConfigError(fmt::format("{}: setting '{}' must be {} characters", source_, key, chars));
  return s;
}

namespace {
// Walks to the table that holds the last part of the key and puts that part in leaf. For "a.b.c"
// it enters a, then b, sets leaf to "c" and returns b; a key without a dot returns root itself.
toml::table& sectionFor(toml::table& root, const std::string& key, std::string& leaf) {
  toml::table* t = &root;
  size_t start = 0;
  for (;;) {
    auto dot = key.find('.', start);
    if (dot == std::string::npos) {
      leaf = key.substr(start);
      return *t;
    }
    auto part = key.substr(start, dot - start);
    auto* next = (*t)[part].as_table();
    if (!next) {
      // Reached when the name is absent or holds something other than a table. In the second case
      // the old value is replaced: with a = 5, setting "a.b" drops the 5.
      t->insert_or_assign(part, toml::table{});
      next = (*t)[part].as_table();
    }
    t = next;
    start = dot + 1;
  }
}
}  // namespace

void Config::set(const std::string& key, const std::string& value) {
  std::string leaf;
  // The call to sectionFor is evaluated before the arguments of insert_or_assign, so leaf is
  // already filled when it is used. The other overloads rely on this too.
  sectionFor(*table_, key, leaf).insert_or_assign(leaf, value);
}
void Config::set(const std::string& key, int64_t value) {
  std::string leaf;
  sectionFor(*table_, key, leaf).insert_or_assign(leaf, value);
}
void Config::set(const std::string& key, double value) {
  std::string leaf;
  sectionFor(*table_, key, leaf).insert_or_assign(leaf, value);
}
void Config::set(const std::string& key, bool value) {
  std::string leaf;
  sectionFor(*table_, key, leaf).insert_or_assign(leaf, value);
}

// All three settings are required, and the first that is missing or of the wrong size throws, so a
// caller never gets a partly filled Keys.
Keys Keys::fromConfig(const Config& config) {
  Keys k;
  k.aesKey = config.hexBytes("keys.aes_key", 32);
  k.aesIv = config.hexBytes("keys.aes_iv", 16);
  k.usernameKey = config.fixedString("keys.username_key", 16);
  return k;
}

}  // namespace engine
