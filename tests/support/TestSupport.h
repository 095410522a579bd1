#pragma once
// Fixtures shared by the tests.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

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

// Holds a port on 127.0.0.1 while it lives (a TCP one listening), as another program would take
// it; throws when it cannot.
class PortHolder {
 public:
  enum class Kind { Tcp, Udp };
  PortHolder(Kind kind, uint16_t port);
  ~PortHolder();
  PortHolder(const PortHolder&) = delete;
  PortHolder& operator=(const PortHolder&) = delete;

 private:
  int fd_ = -1;
};

// A local setup (keys, certificates, configuration) in `dir` with free ports.
struct LocalEnv {
  std::filesystem::path configFile;
  std::filesystem::path caFile;
  std::filesystem::path dir;
  engine::Config config;
  uint16_t gamePort, versionPort, receiptPort, roomsPort;
};
LocalEnv makeLocalEnv(const std::filesystem::path& dir, const std::string& db = {});

// An identity ticket for `userName`, signed with the configuration's keys.room_ticket_key as the
// account server signs them: what a test client hands the room service in its hello.
std::string identityTicket(const engine::Config& config, const std::string& userName);
// The same with a key of the test's own (the in-process room servers of the tests).
std::string identityTicket(const std::vector<uint8_t>& key, const std::string& userName);
// A key for the in-process room servers of this test program (random, the same for all of it).
const std::vector<uint8_t>& testTicketKey();

// The folder of the built programs (BRAKORA_BIN_DIR, set by the test runner).
std::filesystem::path binDir();

// A plain HTTP GET to 127.0.0.1:port (metrics pages); the body, or empty when none came.
std::string httpGet(uint16_t port, const std::string& target);

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& text);

}  // namespace testsupport
