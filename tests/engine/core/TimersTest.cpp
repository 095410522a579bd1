// Timers on the main thread and on the pool: the cadence of a repeating timer, cancel and one
// shot, and a pool timer that reaches the main thread only through the queue.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/base/ExecutionQueue.h"
#include "engine/core/GameObject.h"
#include "engine/core/PoolTimer.h"
#include "support/DeviceFixture.h"

namespace {

using engine::Component;

class TimersTest : public ::testing::Test, public testsupport::DeviceFixture {
 protected:
  struct Host : Component {};
  Host* host = world().createObject("host")->addComponent<Host>();
};

TEST_F(TimersTest, RepeatingTimerKeepsItsCadenceWhateverTheFrameLength) {
  struct Row {
    float frame;
    float seconds;
    int expected;
  };
  // First delay 1 s, then every 15 s: fires at 1, 16, 31, 46.
  const Row rows[] = {{1.0f / 60, 50, 4}, {0.25f, 50, 4}, {0.3f, 30.9f, 2}, {0.1f, 0.85f, 0}};
  for (const auto& row : rows) {
    testsupport::DeviceFixture fresh;
    auto* h = fresh.world().createObject("h")->addComponent<Host>();
    int fired = 0;
    std::vector<float> at;
    h->invokeRepeating([&] { ++fired, at.push_back(fresh.device->time().time()); }, 1.0f, 15.0f);
    fresh.device->run(row.seconds, row.frame);
    EXPECT_EQ(fired, row.expected) << "frames of " << row.frame;
    for (size_t i = 0; i < at.size(); ++i)
      EXPECT_NEAR(at[i], 1.0f + 15.0f * i, row.frame + 1e-3) << "call " << i;
  }
}

TEST_F(TimersTest, CancelAndOneShot) {
  int repeating = 0, once = 0;
  auto id = host->invokeRepeating([&] { ++repeating; }, 0.1f, 0.1f);
  host->invoke([&] { ++once; }, 0.25f);
  device->run(0.5f, 0.05f);
  EXPECT_EQ(once, 1);
  const int seen = repeating;
  EXPECT_GE(seen, 4);
  host->cancelInvoke(id);
  EXPECT_FALSE(host->isInvoking());
  device->run(1.0f, 0.05f);
  EXPECT_EQ(repeating, seen);
  EXPECT_EQ(once, 1);
}

TEST_F(TimersTest, PoolTimerReachesTheMainThreadOnlyThroughTheQueue) {
  engine::ExecutionQueue queue;
  const auto mainThread = std::this_thread::get_id();
  std::atomic<bool> firedOnPool{false};
  std::thread::id ranOn;
  engine::PoolTimer timer(device->io(), std::chrono::milliseconds(30), [&] {
    firedOnPool = std::this_thread::get_id() != mainThread;
    queue.enqueue([&] { ranOn = std::this_thread::get_id(); });
  });
  timer.start();
  for (int i = 0; i < 200 && queue.size() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_TRUE(firedOnPool);
  EXPECT_EQ(ranOn, std::thread::id()) << "nothing ran before the main thread drained the queue";
  queue.runAll([](const std::exception&) {});
  EXPECT_EQ(ranOn, mainThread);

  // A disposed timer never fires: a later one on the same pool has fired, so its time is past.
  std::atomic<int> late{0};
  std::atomic<bool> later{false};
  engine::PoolTimer disposed(device->io(), std::chrono::milliseconds(20), [&] { ++late; });
  engine::PoolTimer witness(device->io(), std::chrono::milliseconds(60), [&] { later = true; });
  disposed.start();
  witness.start();
  disposed.dispose();
  for (int i = 0; i < 400 && !later; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(later);
  EXPECT_EQ(late, 0);
}


}  // namespace
