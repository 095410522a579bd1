/*
 * Builds loggers that each write to two sinks: one shared by the process and one of their own.
 * initLogging changes what the shared sink forwards to, while LogCapture hangs a collecting sink
 * on the logger's own list for as long as it lives. Until initLogging is called, lines go to
 * standard error at level info.
 */
#include "engine/base/Log.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

namespace engine {

namespace {
const char* kPattern = "[%H:%M:%S.%e] [%n] [%l] %v";

std::shared_ptr<spdlog::sinks::dist_sink_mt>& processSink() {
  static auto sink = [] {
    auto s = std::make_shared<spdlog::sinks::dist_sink_mt>();
    auto err = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    err->set_pattern(kPattern);
    s->add_sink(err);
    return s;
  }();
  return sink;
}

spdlog::level::level_enum& processLevel() {
  static spdlog::level::level_enum level = spdlog::level::info;
  return level;
}
}  // namespace

void initLogging(const LogOptions& options) {
  std::vector<std::shared_ptr<spdlog::sinks::sink>> sinks;
  if (options.toStderr) {
    auto err = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    err->set_pattern(kPattern);
    sinks.push_back(err);
  }
  if (!options.file.empty()) {
    // The false means append: lines from earlier runs stay in the file.
    auto file = std::make_shared<spdlog::sinks::basic_file_sink_mt>(options.file, false);
    file->set_pattern(kPattern);
    sinks.push_back(file);
  }
  // The list is swapped inside the one shared sink, so existing loggers follow it. The level is
  // different: makeLogger copies it, so only loggers made afterwards get the new one.
  processSink()->set_sinks(sinks);
  processLevel() = options.level;
}

std::shared_ptr<spdlog::logger> makeLogger(const std::string& name) {
  auto own = std::make_shared<spdlog::sinks::dist_sink_mt>();
  auto logger = std::make_shared<spdlog::logger>(
      name, spdlog::sinks_init_list{processSink(), own});
  logger->set_level(processLevel());
  logger->flush_on(spdlog::level::warn);
  return logger;
}

class LogCapture::Sink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::vector<std::string> snapshot() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  void reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
  }

 protected:
  // base_sink already holds mutex_ when it calls this, so locking here would deadlock; snapshot
  // and reset are called from outside and must lock. The payload is only a view, hence the copy.
  void sink_it_(const spdlog::details::log_msg& msg) override {
    lines_.emplace_back(msg.payload.data(), msg.payload.size());
  }
  void flush_() override {}

 private:
  std::vector<std::string> lines_;
};

namespace {
spdlog::sinks::dist_sink_mt* ownSink(spdlog::logger& logger) {
  auto& sinks = logger.sinks();
  // A logger with fewer than two sinks has no list of its own; a LogCapture on it stays empty.
  if (sinks.size() < 2) return nullptr;
  return dynamic_cast<spdlog::sinks::dist_sink_mt*>(sinks[1].get());
}
}  // namespace

// Only a reference to the logger is kept, so the logger must outlive the capture.
LogCapture::LogCapture(spdlog::logger& logger) : logger_(logger), sink_(std::make_shared<Sink>()) {
  if (auto* own = ownSink(logger_)) own->add_sink(sink_);
}

LogCapture::~LogCapture() {
  if (auto* own = ownSink(logger_)) own->remove_sink(sink_);
}

std::vector<std::string> LogCapture::lines() const { return sink_->snapshot(); }

bool LogCapture::contains(const std::string& text) const { return count(text) > 0; }

size_t LogCapture::count(const std::string& text) const {
  size_t n = 0;
  for (const auto& line : sink_->snapshot())
    if (line.find(text) != std::string::npos) ++n;
  return n;
}

void LogCapture::clear() { sink_->reset(); }

}  // namespace engine
