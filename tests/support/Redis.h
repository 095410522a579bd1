#pragma once
// A Redis server of its own for one test: `redis-server` on 127.0.0.1 at a free port, nothing
// saved to disk. It is stopped when the object goes, and dies with the test process if that ends
// first (a failed assertion, a crash).
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "support/TestSupport.h"

namespace testsupport {

class RedisServer {
 public:
  // Throws std::runtime_error with the reason (and the server's log) when it cannot start.
  RedisServer();
  ~RedisServer();
  RedisServer(const RedisServer&) = delete;
  RedisServer& operator=(const RedisServer&) = delete;

  uint16_t port() const { return port_; }
  std::string url() const;  ///< redis://127.0.0.1:PORT
  std::string log() const;
  // Sends one command in the inline protocol and answers the server's first reply line
  // ("+PONG", ":1", "$-1"...); for checks that need no client library.
  std::string command(const std::string& line) const;

 private:
  bool tryStart(uint16_t port);
  TempDir dir_{"brakora-redis"};
  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

}  // namespace testsupport
