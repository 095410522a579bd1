#pragma once
// Runs one of the built programs for an integration test: its standard error goes to a file the
// test can read and wait on; the process is stopped (SIGTERM, then SIGKILL) when the object goes.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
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

// True once something accepts TCP connections on 127.0.0.1:port.
bool waitForTcpPort(uint16_t port, std::chrono::milliseconds timeout = std::chrono::seconds(20));

}  // namespace testsupport
