// What an idle room server's poll costs for the peer slots it keeps: ENet walks every slot at
// each service, used or not, and the handshake budget is kept by walking them too, so the slots
// of the handshake budget cost CPU even when nobody connects. Arg: the handshake budget
// (rooms.max_half_open) beside the default players' slots and the budget of connections without a
// hello.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include "servers/rooms/RoomServer.h"

namespace {

void IdlePoll(benchmark::State& state) {
  roomserver::ServerSettings settings;
  settings.port = 0;
  settings.ticketKey.assign(32, 7);
  settings.maxHalfOpen = static_cast<uint32_t>(state.range(0));
  roomserver::RoomServer server(settings, std::make_shared<spdlog::logger>("rooms", std::make_shared<spdlog::sinks::null_sink_mt>()));
  for (auto _ : state) benchmark::DoNotOptimize(server.poll(0));
  state.counters["slots"] = static_cast<double>(settings.peerSlots());
}
// The last: the largest budget the default players and hello budget leave within the peer slots.
BENCHMARK(IdlePoll)->Arg(512)->Arg(1024)->Arg(2048)->Arg([] {
  const roomserver::ServerSettings d;
  return static_cast<int64_t>(roomserver::kMaxPeerSlots - d.maxPeers - d.maxUngreeted - roomserver::kFreeSlotMargin);
}());

}  // namespace

BENCHMARK_MAIN();
