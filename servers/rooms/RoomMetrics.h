#pragma once
// What brakora-rooms shows on its metrics page: connections, rooms and players now, messages and
// bytes in and out, the relay's own time per batch, redirects, and the directory's errors and
// round trips. The server counts in its own ServerStats; update() carries the differences over.
#include <cstdint>

#include "servers/metrics/Metrics.h"

namespace roomserver {

struct ServerStats;

class RoomMetrics {
 public:
  explicit RoomMetrics(metrics::Registry& registry);
  // After each poll: the server's counts now (gauges set, counters moved on by what changed).
  void update(const ServerStats& counts, size_t peers, size_t rooms, size_t lobbies, uint64_t messagesOut,
              size_t players);
  void batch(double seconds) { batch_.observe(seconds); }
  void redirected() { redirects_.add(); }
  void ticketRefused() { ticketsRefused_.add(); }
  metrics::Counter& directoryErrors() { return directoryErrors_; }
  metrics::Histogram& directoryLatency() { return directoryLatency_; }

 private:
  metrics::Gauge &peers_, &rooms_, &players_, &lobbies_;
  metrics::Counter &messagesIn_, &messagesOut_, &packetsIn_, &packetsOut_, &bytesIn_, &bytesOut_;
  metrics::Counter &rejected_, &rateDropped_, &redirects_, &ticketsRefused_, &directoryErrors_;
  metrics::Histogram &batch_, &directoryLatency_;
  uint64_t messagesIn = 0, messagesOut = 0, packetsIn = 0, packetsOut = 0, bytesIn = 0, bytesOut = 0;
  uint64_t rejected = 0, rateDropped = 0;
};

}  // namespace roomserver
