#pragma once
// Logging on spdlog: one line per event on standard error (and a file when asked). Every logger
// made here writes to the process sinks and to a sink list of its own, so a test can watch one
// device's or one server's lines without seeing the others'.
#include <spdlog/spdlog.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

struct LogOptions {
  std::string file;                                  ///< also write here when not empty
  spdlog::level::level_enum level = spdlog::level::info;
  bool toStderr = true;
};

// Sets the process sinks (standard error, optional file). Loggers made before keep working.
void initLogging(const LogOptions& options);
std::shared_ptr<spdlog::logger> makeLogger(const std::string& name);

// Collects the messages of one logger (without the line prefix) while it lives.
class LogCapture {
 public:
  explicit LogCapture(spdlog::logger& logger);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const;
  bool contains(const std::string& text) const;  ///< some line holds text
  size_t count(const std::string& text) const;   ///< lines holding text
  void clear();

 private:
  class Sink;
  spdlog::logger& logger_;
  std::shared_ptr<Sink> sink_;
};

}  // namespace engine
