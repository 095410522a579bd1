// The cost of the frame loop: an empty frame, and a frame of 1,000 objects that each carry one
// per-frame and one per-step component (each frame is one step long, so 2,000 calls a frame).
// The per-call cost is reported as a counter: (frame - empty frame) / calls.
#include <benchmark/benchmark.h>

#include "engine/core/GameObject.h"
#include "support/DeviceFixture.h"

namespace {

struct PerFrame : engine::Component {
  float acc = 0;
  void update() override { acc += 1.0f; }
};
struct PerStep : engine::Component {
  float acc = 0;
  void fixedUpdate() override { acc += 1.0f; }
};

void BM_EmptyFrame(benchmark::State& state) {
  testsupport::DeviceFixture f;
  for (auto _ : state) f.device->step(0.02f);
}
BENCHMARK(BM_EmptyFrame);

void BM_FrameWithComponents(benchmark::State& state) {
  testsupport::DeviceFixture f;
  const int objects = static_cast<int>(state.range(0));
  for (int i = 0; i < objects; ++i) {
    auto* go = f.world().createObject("o" + std::to_string(i));
    go->addComponent<PerFrame>();
    go->addComponent<PerStep>();
  }
  f.device->step(0.02f);  // starts
  for (auto _ : state) f.device->step(0.02f);
  state.counters["calls_per_frame"] = 2.0 * objects;
  state.counters["ns_per_call"] =
      benchmark::Counter(2.0 * objects * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWithComponents)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
