/*
 * Turns the configuration into a ServerOptions, checking ranges as it reads, so that a value out
 * of range ends in a ConfigError naming its setting. The helpers each read one kind of value, and
 * a fallback passes through the same check as a configured one.
 */
#include "servers/account/ServerOptions.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace accountserver {

namespace {
uint16_t port(const engine::Config& c, const char* key, uint16_t fallback) {
  const auto v = c.integer(key, fallback);
  // The range is checked before the cast, since 65536 would turn into port 0 in sixteen bits.
  if (v < 1 || v > 65535) throw engine::ConfigError(c.sourceName() + ": setting '" + key + "' must be a port (1-65535)");
  return static_cast<uint16_t>(v);
}

std::chrono::milliseconds seconds(const engine::Config& c, const char* key, double fallback) {
  const double v = c.number(key, fallback);
  // Written as !(v > 0) so that NaN, which fails every such comparison, is refused too.
  if (!(v > 0) || !std::isfinite(v))
    throw engine::ConfigError(c.sourceName() + ": setting '" + key + "' must be a positive number of seconds");
  // Rounds to whole milliseconds: 1.5 s becomes 1500 ms.
  return std::chrono::milliseconds(static_cast<int64_t>(std::llround(v * 1000)));
}

int positive(const engine::Config& c, const char* key, int fallback) {
  const auto v = c.integer(key, fallback);
  if (v < 1 || v > 100000) throw engine::ConfigError(c.sourceName() + ": setting '" + key + "' must be a positive number");
  return static_cast<int>(v);
}

std::string hostName() {
  char name[256] = {};
  // One byte less than the array is offered, so the name ends in a zero even when it is cut short.
  if (::gethostname(name, sizeof name - 1) != 0 || !name[0]) return "localhost";
  return name;
}
}  // namespace

ServerOptions ServerOptions::fromConfig(const engine::Config& c) {
  ServerOptions o;
  o.listen = c.string("account.listen", o.listen);
  o.gamePort = port(c, "account.game_port", o.gamePort);
  o.versionPort = port(c, "account.version_port", o.versionPort);
  o.db = c.string("account.db", o.db);
  o.tlsCert = c.path("account.tls_cert", "var/tls/server.crt");
  o.tlsKey = c.path("account.tls_key", "var/tls/server.key");
  o.timeouts.idle = seconds(c, "account.idle_timeout", 30);
  o.timeouts.idleExtended = seconds(c, "account.idle_timeout_extended", 60);
  o.timeouts.io = seconds(c, "account.io_timeout", 10);
  // Has to follow the reading of gamePort, which is part of the default: two servers on one host
  // with different ports get different ids.
  o.nodeId = c.string("account.node_id", hostName() + ":" + std::to_string(o.gamePort));
  o.nodeLeaseSeconds = std::chrono::duration<double>(seconds(c, "account.node_lease", 15)).count();
  o.ioThreads = positive(c, "account.io_threads", o.ioThreads);
  o.dbThreads = positive(c, "account.db_threads", o.dbThreads);
  o.dbConnections = positive(c, "account.db_connections", o.dbConnections);
  o.maxConnections = static_cast<size_t>(positive(c, "account.max_connections", static_cast<int>(o.maxConnections)));
  // port() refuses 0, so the metrics page is turned off by leaving the setting out, not by writing
  // 0.
  if (c.has("account.metrics_port")) o.metricsPort = port(c, "account.metrics_port", 0);
  o.logLevel = c.string("account.log_level", o.logLevel);
  static const char* const kLevels[] = {"trace", "debug", "info", "warning", "error", "critical", "off"};
  if (std::find(std::begin(kLevels), std::end(kLevels), o.logLevel) == std::end(kLevels))
    throw engine::ConfigError(c.sourceName() + ": setting 'account.log_level' must be one of trace, debug, info, "
                              "warning, error, critical, off");
  o.keys = engine::Keys::fromConfig(c);
  return o;
}

}  // namespace accountserver
