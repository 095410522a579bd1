#pragma once
// Fixtures shared by the tests.
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/base/Config.h"

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with the object
// (kept when BRAKORA_KEEP_TEMP is set, to look at after a failure).
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "brakora-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A TCP or UDP port on 127.0.0.1 that nothing listens on right now.
uint16_t freeTcpPort();
uint16_t freeUdpPort();

// A local setup (keys, certificates, configuration) in `dir` with free ports.
struct LocalEnv {
  std::filesystem::path configFile;
  std::filesystem::path caFile;
  std::filesystem::path dir;
  engine::Config config;
  uint16_t gamePort, versionPort, receiptPort, roomsPort;
};
LocalEnv makeLocalEnv(const std::filesystem::path& dir, const std::string& db = {});

// The folder of the built programs (BRAKORA_BIN_DIR, set by the test runner).
std::filesystem::path binDir();

// A plain HTTP GET to 127.0.0.1:port (metrics pages); the body, or empty when none came.
std::string httpGet(uint16_t port, const std::string& target);

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& text);

}  // namespace testsupport
