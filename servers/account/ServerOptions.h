#pragma once
// brakora-account's settings, read from the [account] and [keys] sections of the configuration.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/base/Config.h"
#include "servers/account/GameSession.h"

namespace accountserver {

struct ServerOptions {
  std::string listen = "127.0.0.1";
  uint16_t gamePort = 5003;
  uint16_t versionPort = 8443;
  std::string db = "sqlite:var/brakora.db";
  std::filesystem::path tlsCert;
  std::filesystem::path tlsKey;
  GameTimeouts timeouts;                ///< account.idle_timeout, idle_timeout_extended, io_timeout (s)
  std::string nodeId;                   ///< account.node_id; default: host name and game port
  double nodeLeaseSeconds = 15;         ///< account.node_lease: a node silent this long loses its players
  int ioThreads = 4;                    ///< account.io_threads
  int dbThreads = 48;                   ///< account.db_threads: threads for blocking database calls
  int dbConnections = 16;               ///< account.db_connections: most reading (SQLite) or all (PostgreSQL)
  size_t maxConnections = 20000;        ///< account.max_connections
  size_t maxFrameBytes = 64 * 1024;
  std::string logLevel = "info";        ///< account.log_level
  uint16_t metricsPort = 0;             ///< account.metrics_port: HTTP port of the metrics page; 0: none
  engine::Keys keys;

  // Throws engine::ConfigError naming the setting that is wrong.
  static ServerOptions fromConfig(const engine::Config& config);
};

}  // namespace accountserver
