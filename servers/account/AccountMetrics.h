#pragma once
// What brakora-account shows on its metrics page: connections of the game socket now, requests
// and their latency by kind, heartbeats, bytes in and out, and database errors.
#include <array>
#include <cstdint>
#include <cstddef>

#include "servers/metrics/Metrics.h"

namespace accountserver {

class AccountMetrics {
 public:
  enum class Request { CreateUser, GetPlayerData, SetPlayerData, Count };
  explicit AccountMetrics(metrics::Registry& registry);

  void connected() { connections_.add(1); }
  void disconnected() { connections_.add(-1); }
  void request(Request kind, double seconds);
  void heartbeat() { heartbeats_.add(); }
  void received(size_t bytes) { bytesIn_.add(bytes); }
  void sent(size_t bytes) { bytesOut_.add(bytes); }
  void databaseError() { dbErrors_.add(); }

 private:
  metrics::Gauge& connections_;
  std::array<metrics::Counter*, static_cast<size_t>(Request::Count)> requests_{};
  std::array<metrics::Histogram*, static_cast<size_t>(Request::Count)> latency_{};
  metrics::Counter &heartbeats_, &bytesIn_, &bytesOut_, &dbErrors_;
};

}  // namespace accountserver
