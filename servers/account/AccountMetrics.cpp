/*
 * Registers the account server's metrics once and keeps references to them, so that counting a
 * request is two updates through pointers found by its kind.
 */
#include "servers/account/AccountMetrics.h"

namespace accountserver {

AccountMetrics::AccountMetrics(metrics::Registry& r)
    : connections_(r.gauge("brakora_account_connections", "Connections of the game socket now")),
      heartbeats_(r.counter("brakora_account_heartbeats_total", "Heartbeats answered")),
      bytesIn_(r.counter("brakora_account_bytes_total", "Bytes of the game socket", {{"direction", "in"}})),
      bytesOut_(r.counter("brakora_account_bytes_total", "Bytes of the game socket", {{"direction", "out"}})),
      dbErrors_(r.counter("brakora_account_database_errors_total", "Database calls that failed")) {
  // Listed in the order of Request, whose value is the index: GetPlayerData is 1 and takes
  // "get_player_data". A new kind needs its name here too, or the loop below reads past this
  // array.
  const char* names[] = {"create_user", "get_player_data", "set_player_data"};
  for (size_t i = 0; i < requests_.size(); ++i) {
    requests_[i] = &r.counter("brakora_account_requests_total", "Requests answered", {{"request", names[i]}});
    latency_[i] = &r.histogram("brakora_account_request_seconds", "Time from a request to its reply",
                               metrics::latencyBuckets(), {{"request", names[i]}});
  }
}

void AccountMetrics::request(Request kind, double seconds) {
  const auto i = static_cast<size_t>(kind);
  requests_[i]->add();
  latency_[i]->observe(seconds);
}

}  // namespace accountserver
