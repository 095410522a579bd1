/*
 * Turns a resource path into a file under one of the roots and reads it whole. Text looks in the
 * text root alone; content tries the content root, then the generated one, so a content file hides
 * a generated one of the same path.
 */
#include "engine/core/Resources.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace engine {

std::filesystem::path Resources::builtInRoot() {
  // A variable set to an empty string counts as unset.
  if (const char* env = std::getenv("BRAKORA_RESOURCES"); env && *env) return env;
  return BRAKORA_SOURCE_DIR;
}

std::filesystem::path Resources::builtInGeneratedRoot() {
  if (const char* env = std::getenv("BRAKORA_GENERATED"); env && *env) return env;
  return BRAKORA_GENERATED_DIR;
}

std::optional<std::filesystem::path> Resources::locate(const std::filesystem::path& root, const std::string& path) {
  // Refuses ".." anywhere, even within a name such as "a..b".
  if (path.empty() || path.find("..") != std::string::npos) return std::nullopt;
  // The first regular file wins: "Translation/English" is tried as it stands, then as English.txt,
  // then as English.json.
  for (const char* ending : {"", ".txt", ".json"}) {
    std::filesystem::path p = root / (path + ending);
    std::error_code ec;
    if (std::filesystem::is_regular_file(p, ec)) return p;
  }
  return std::nullopt;
}

namespace {
std::optional<std::string> readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

std::optional<std::string> Resources::text(const std::string& path) const {
  auto p = locate(textRoot_, path);
  return p ? readAll(*p) : std::nullopt;
}

std::optional<std::filesystem::path> Resources::contentFile(const std::string& path) const {
  if (auto p = locate(contentRoot_, path)) return p;
  // Without this test an empty root would search relative to the working directory.
  if (generatedRoot_.empty()) return std::nullopt;
  return locate(generatedRoot_, path);
}

std::optional<std::string> Resources::contentText(const std::string& path) const {
  auto p = contentFile(path);
  return p ? readAll(*p) : std::nullopt;
}

}  // namespace engine
