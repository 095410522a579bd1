#pragma once
// Runs one of the built programs for an integration test: its standard error goes to a file the
// test can read and wait on; the process is stopped (SIGTERM, then SIGKILL) when the object goes.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class Process {
 public:
  Process(const std::filesystem::path& program, const std::vector<std::string>& args,
          const std::filesystem::path& logFile, const std::vector<std::string>& env = {});
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  // Waits until the log holds `text`; false on time-out or when the process ended first.
  bool waitForLog(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(20));
  std::string log() const;
  // Sends a signal and waits for the end; answers the exit code (128 + signal when killed).
  int stop(int signal = 15, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  int wait(std::chrono::milliseconds timeout = std::chrono::seconds(60));

 private:
  pid_t pid_ = -1;
  int status_ = -1;
  std::filesystem::path logFile_;
};

// For servers a fixture starts itself (PostgreSQL, Redis):
// A child's exit code (128 + signal when killed); -2 while it still runs after `timeout`, -1
// when it is no child of ours.
int waitForExit(pid_t pid, std::chrono::milliseconds timeout);
// Sends `signal` and waits up to `timeout` for the end, then SIGKILL.
void endChild(pid_t pid, int signal, std::chrono::milliseconds timeout);
// Asks `ready` every few milliseconds: true once it holds, false when the child ended first
// (a port taken meanwhile, say), nothing when `timeout` passed.
std::optional<bool> waitUntilReady(pid_t pid, std::chrono::milliseconds timeout, const std::function<bool()>& ready);

// True once something accepts TCP connections on 127.0.0.1:port.
bool waitForTcpPort(uint16_t port, std::chrono::milliseconds timeout = std::chrono::seconds(20));

}  // namespace testsupport
