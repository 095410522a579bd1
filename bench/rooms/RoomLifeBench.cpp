// What life in the room costs per event: cleaning a received chat line (an ordinary one in
// Arabic or English, and the longest hostile one the protocol lets through) before it is shaped,
// and the room service's kick rules with many kicks of the last cool-down in its book.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/text/ArabicShaper.h"
#include "rooms/ChatManager.h"
#include "servers/rooms/Kicks.h"

namespace {

std::string line(int kind) {
  switch (kind) {
    case 0: return " Good evening, who wants to drift on the main street before the sun goes down?";
    case 1: {
      std::string s;
      for (int i = 0; i < 12; ++i) s += " \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7";  // مرحبا
      return s;
    }
    default: {
      // Up to the protocol's 1 KiB text: marks piled on letters, direction overrides, breaks.
      std::string s;
      while (s.size() < 1000) s += "z\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xE2\x80\xAE\n";
      return s;
    }
  }
}

void ChatLineCleanedAndShaped(benchmark::State& state) {
  const std::string received = line(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const std::string shown = platform::text::ArabicShaper::reshapeSentence(rooms::ChatManager::cleanLine(received));
    benchmark::DoNotOptimize(shown.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * received.size()));
}
BENCHMARK(ChatLineCleanedAndShaped)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A book holding `range(0)` kicks of the last cool-down; one more kick checked against it.
void KickChecked(benchmark::State& state) {
  roomserver::Kicks kicks(150);
  const int held = static_cast<int>(state.range(0));
  for (int i = 0; i < held; ++i)
    kicks.record(std::vector<std::string>{"session:" + std::to_string(i), "name:k" + std::to_string(i)}, "room",
                 std::vector<std::string>{"name:t" + std::to_string(i)}, 100.0 * i / held);
  const std::vector<std::string> kicker{"session:x", "name:kx"}, target{"session:y", "name:ty"};
  double now = 100;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kicks.waitBeforeKicking(kicker, now));
    benchmark::DoNotOptimize(kicks.shutOut("room", target, now));
  }
  state.counters["entries"] = static_cast<double>(kicks.entries());
}
BENCHMARK(KickChecked)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
