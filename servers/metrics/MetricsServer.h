#pragma once
// Serves a registry's page over plain HTTP (`GET /metrics`) on a thread of its own, so a server's
// own loop never waits for a scraper. Port 0 in the settings means no endpoint at all; a bound
// port of 0 (tests) lets the system pick one, see port().
#include <cstdint>
#include <memory>
#include <string>

#include <spdlog/logger.h>

#include "servers/metrics/Metrics.h"

namespace metrics {

class MetricsServer {
 public:
  // Binds at once: a std::runtime_error names the address when it cannot.
  MetricsServer(const Registry& registry, const std::string& listen, uint16_t port,
                std::shared_ptr<spdlog::logger> log);
  ~MetricsServer();
  MetricsServer(const MetricsServer&) = delete;
  MetricsServer& operator=(const MetricsServer&) = delete;

  uint16_t port() const;

  static constexpr size_t kMaxConnections = 16;  ///< scrapers at once; more are closed at once

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace metrics
