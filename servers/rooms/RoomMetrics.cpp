/*
 * Registers the node's gauges, counters and histograms once, then copies the server's running
 * totals into them after each poll. Gauges take the current value, while counters can only be
 * added to, so each total is compared with the one carried last time and the difference is added.
 * Redirects, refused tickets, directory errors and both timings bypass this path and are recorded
 * as they happen.
 */
#include "servers/rooms/RoomMetrics.h"

#include "servers/rooms/RoomServer.h"

namespace roomserver {

namespace {
// With last at 100 and now at 130 this adds 30; a repeat of 130 adds nothing. A total that falls
// adds nothing either, since the unsigned difference would wrap to a huge number, and counting
// resumes from the lower value.
void carry(metrics::Counter& c, uint64_t& last, uint64_t now) {
  if (now > last) c.add(now - last);
  last = now;
}
const metrics::Labels in{{"direction", "in"}}, out{{"direction", "out"}};
}  // namespace

RoomMetrics::RoomMetrics(metrics::Registry& r)
    : peers_(r.gauge("brakora_rooms_connections", "Peers connected now")),
      rooms_(r.gauge("brakora_rooms_rooms", "Rooms on this node now")),
      players_(r.gauge("brakora_rooms_players", "Players in rooms on this node now")),
      lobbies_(r.gauge("brakora_rooms_lobbies", "Lobbies with members or rooms now")),
      messagesIn_(r.counter("brakora_rooms_messages_total", "Messages handled and sent", in)),
      messagesOut_(r.counter("brakora_rooms_messages_total", "Messages handled and sent", out)),
      packetsIn_(r.counter("brakora_rooms_datagrams_total", "UDP datagrams", in)),
      packetsOut_(r.counter("brakora_rooms_datagrams_total", "UDP datagrams", out)),
      bytesIn_(r.counter("brakora_rooms_bytes_total", "UDP bytes", in)),
      bytesOut_(r.counter("brakora_rooms_bytes_total", "UDP bytes", out)),
      rejected_(r.counter("brakora_rooms_rejected_total", "Messages refused as malformed or not allowed")),
      rateDropped_(r.counter("brakora_rooms_rate_dropped_total", "Messages dropped over a peer's rate")),
      redirects_(r.counter("brakora_rooms_redirects_total", "Players sent to a room on another node")),
      ticketsRefused_(r.counter("brakora_rooms_tickets_refused_total", "Join tickets refused")),
      directoryErrors_(r.counter("brakora_rooms_directory_errors_total", "Failed directory calls")),
      batch_(r.histogram("brakora_rooms_batch_seconds",
                         "Time from reading a batch of datagrams to sending what it produced",
                         metrics::latencyBuckets())),
      directoryLatency_(r.histogram("brakora_rooms_directory_seconds", "Directory round trips",
                                    metrics::latencyBuckets())) {}

// The sizes are separate arguments because poll() passes its raw counters, whose peers, rooms and
// lobbies only stats() fills in, on a copy.
void RoomMetrics::update(const ServerStats& s, size_t peers, size_t rooms, size_t lobbies, uint64_t sent,
                         size_t players) {
  peers_.set(static_cast<double>(peers));
  rooms_.set(static_cast<double>(rooms));
  lobbies_.set(static_cast<double>(lobbies));
  players_.set(static_cast<double>(players));
  carry(messagesIn_, messagesIn, s.messages);
  carry(messagesOut_, messagesOut, sent);
  carry(packetsIn_, packetsIn, s.packetsIn);
  carry(packetsOut_, packetsOut, s.packetsOut);
  carry(bytesIn_, bytesIn, s.bytesIn);
  carry(bytesOut_, bytesOut, s.bytesOut);
  carry(rejected_, rejected, s.rejected);
  carry(rateDropped_, rateDropped, s.rateDropped);
}

}  // namespace roomserver
