#pragma once
// A PostgreSQL server of its own for one test: a fresh cluster (initdb) in a temporary folder,
// listening on 127.0.0.1 at a free port, trusted login as the user "brakora". Run as root, the
// cluster belongs to the system user "postgres" (PostgreSQL refuses to run as root). The server
// is stopped when the object goes, and also dies with the test process if that ends first.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "support/TestSupport.h"

namespace testsupport {

class PostgresServer {
 public:
  // Throws std::runtime_error with the reason (and the server's log) when it cannot start.
  PostgresServer();
  ~PostgresServer();
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  uint16_t port() const { return port_; }
  // postgresql://brakora@127.0.0.1:PORT/DATABASE
  std::string url(const std::string& database = "postgres") const;
  std::string log() const;

  // Stops the server (a fast shutdown: committed data stays) and starts it again on the same
  // port, for tests of what happens while the database is away.
  void stop();
  void startAgain();

  // The folder of initdb and postgres: BRAKORA_PG_BIN, or the newest /usr/lib/postgresql/*/bin.
  static std::filesystem::path binaries();

 private:
  bool tryStart(uint16_t port);
  TempDir dir_{"brakora-pg"};
  std::filesystem::path data_;
  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

}  // namespace testsupport
