// Fixed steps per frame, routines and their waits, timers on the main thread and on the pool.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/base/ExecutionQueue.h"
#include "engine/base/Log.h"
#include "engine/core/GameObject.h"
#include "engine/core/PoolTimer.h"
#include "support/DeviceFixture.h"

namespace {

using engine::Component;
using engine::Routine;
namespace Wait = engine::Wait;

// Drives a headless device by hand, one step call per frame with a chosen length, and checks what
// ran in that frame. StepCounter counts physics steps and frames, the Host components own routines
// and timers, and log vectors or counters captured by reference show the order of events. Tests
// that go through a table build a fresh device for each row, so no time is carried over from the
// row before. The pool timer and the execution queue are the exception to the manual clock: the
// timer runs on real time and another thread, and its work reaches the main thread when the queue
// is drained.
struct StepCounter : Component {
  int steps = 0, frames = 0;
  float stepLength = 0;
  void fixedUpdate() override {
    ++steps;
    // Read inside the step on purpose: here deltaTime is the step length, whatever the length of
    // the frame around it.
    stepLength = device().time().deltaTime();
  }
  void update() override { ++frames; }
};

class TimeTest : public ::testing::Test, public testsupport::DeviceFixture {};

TEST_F(TimeTest, PhysicsStepsPerFrameFollowTheAccumulator) {
  struct Row {
    std::vector<float> frames;
    int expectedSteps;
  };
  // Frame lengths add up, and each full 0.02 s is taken out as one step. For 0.05 that is two
  // steps with 0.01 left, and a further 0.01 completes the third. The cap leaves 0.333 s of a
  // one-second frame, and 0.333 / 0.02 is 16 whole steps.
  const Row rows[] = {
      {{0.02f}, 1},                         // one step length: one step
      {{0.01f, 0.01f}, 1},                  // two half frames: one step between them
      {{0.005f, 0.005f, 0.005f}, 0},        // short frames: none yet
      {{0.05f}, 2},                         // long frame: two steps, 0.01 carried over
      {{0.05f, 0.01f}, 3},                  // the carry-over makes the third
      {{1.0f}, 16},                         // a frame is at most 1/3 s: 16 steps, not 50
      {std::vector<float>(60, 1.0f / 60), 50},  // one second at 60 fps: 50 steps
  };
  for (const auto& row : rows) {
    testsupport::DeviceFixture fresh;
    auto* c = fresh.world().createObject("c")->addComponent<StepCounter>();
    for (float f : row.frames) fresh.device->step(f);
    EXPECT_EQ(c->steps, row.expectedSteps) << "frames: " << row.frames.size() << " x " << row.frames[0];
    EXPECT_EQ(c->frames, static_cast<int>(row.frames.size()));
    // With no step taken, stepLength still has its initial 0 and there is nothing to compare.
    if (c->steps) {
      EXPECT_FLOAT_EQ(c->stepLength, 0.02f) << "inside a step the frame length is the step length";
    }
  }
}

TEST_F(TimeTest, TimeScaleAndUnscaledTime) {
  device->time().setTimeScale(0.5f);
  device->step(0.2f);
  // Scaled time moves by 0.2 x 0.5 = 0.1, while unscaled time takes the full 0.2.
  EXPECT_NEAR(device->time().time(), 0.1f, 1e-6);
  EXPECT_NEAR(device->time().unscaledTime(), 0.2f, 1e-6);
  EXPECT_EQ(device->time().frameCount(), 1);
}

class RoutineTest : public ::testing::Test, public testsupport::DeviceFixture {
 protected:
  struct Host : Component {};
  // Base classes are constructed before members, so the fixture's world is ready when this
  // initialiser runs.
  Host* host = world().createObject("host")->addComponent<Host>();
};

// Both parameters are references, and the coroutine keeps them as references across its waits. The
// log and the device must therefore outlive the routine.
Routine waitsInOrder(std::vector<std::string>& log, engine::Device& d) {
  log.push_back("first step");
  co_await Wait::frame();
  log.push_back("frame " + std::to_string(d.time().frameCount()));
  co_await Wait::seconds(1.0f);
  // Hundredths of a second, cut to a whole number: a time of 1.1 is logged as 110.
  log.push_back("seconds at " + std::to_string(static_cast<int>(d.time().time() * 100)));
  co_await Wait::fixedStep();
  log.push_back("after step " + std::to_string(d.time().fixedStepCount()));
}

TEST_F(RoutineTest, WaitsResumeWhereTheyShould) {
  std::vector<std::string> log;
  host->startRoutine(waitsInOrder(log, *device));
  EXPECT_EQ(log, (std::vector<std::string>{"first step"})) << "the first step runs at once";
  device->step(0.1f);  // frame 1
  EXPECT_EQ(log.back(), "frame 1");
  // The wait began in frame 1 at time 0.1, so it is due at 1.1. These nine frames end at 1.0.
  for (int i = 0; i < 9; ++i) device->step(0.1f);  // frames 2..10: time 1.0
  EXPECT_EQ(log.back(), "frame 1") << "0.9 s after the wait began is not yet 1 s";
  device->step(0.1f);  // frame 11, time 1.1
  EXPECT_EQ(log.back(), "seconds at 110");
  const auto steps = device->time().fixedStepCount();
  // The 1.1 s so far make 55 steps of 0.02. Another 0.01 falls short of the next step, and the
  // 0.02 after it completes that step.
  device->step(0.01f);  // no step in this frame
  EXPECT_EQ(log.size(), 3u);
  device->step(0.02f);
  EXPECT_EQ(log.back(), "after step " + std::to_string(steps + 1));
  EXPECT_EQ(device->routines().count(host), 0u) << "a finished routine is gone";
}

TEST_F(RoutineTest, UntilSubRoutinesAndErrors) {
  bool ready = false;
  std::vector<std::string> log;
  // The captures live in the lambda object and not in the coroutine frame. The lambda needs a name
  // that lasts as long as its routine; calling a temporary lambda would leave dangling references
  // after the first wait.
  auto inner = [&]() -> Routine {
    log.push_back("inner start");
    co_await Wait::frame();
    log.push_back("inner end");
  };
  auto outer = [&]() -> Routine {
    co_await Wait::until([&] { return ready; });
    log.push_back("ready");
    co_await inner();
    log.push_back("after inner");
    throw std::runtime_error("boom");
  };
  engine::LogCapture capture(device->log());
  host->startRoutine(outer());
  device->step(0.02f);
  EXPECT_TRUE(log.empty());
  ready = true;
  device->step(0.02f);
  // Both entries come from one frame: once the condition holds, the outer routine goes on and the
  // inner one runs at once up to its first wait.
  EXPECT_EQ(log, (std::vector<std::string>{"ready", "inner start"}));
  device->step(0.02f);
  // The end of the inner routine resumes the outer one in the same frame, which then throws.
  EXPECT_EQ(log, (std::vector<std::string>{"ready", "inner start", "inner end", "after inner"}));
  EXPECT_TRUE(capture.contains("boom")) << "an error ends the routine and is logged";
  EXPECT_EQ(device->routines().size(), 0u);
}

TEST_F(RoutineTest, StopAllEndsWaitingRoutinesAndOneThatIsRunning) {
  int resumed = 0;
  bool destroyedLocal = false;
  // Its destructor runs when the coroutine frame holding it is destroyed, which makes that moment
  // visible even though the waiter never gets past its wait.
  struct Flag {
    bool* f;
    ~Flag() { *f = true; }
  };
  auto waiter = [&]() -> Routine {
    Flag guard{&destroyedLocal};
    co_await Wait::seconds(5);
    ++resumed;
  };
  auto stopper = [&]() -> Routine {
    co_await Wait::frame();
    host->stopAllRoutines();  // stops the waiter and, at its next wait, itself
    ++resumed;
    co_await Wait::frame();
    ++resumed;  // never reached
  };
  host->startRoutine(waiter());
  host->startRoutine(stopper());
  EXPECT_EQ(device->routines().count(host), 2u);
  device->step(0.02f);
  // The one count comes from the stopper, which runs on after its own stop call until it reaches a
  // wait. The waiter was ended before its count.
  EXPECT_EQ(resumed, 1);
  EXPECT_TRUE(destroyedLocal) << "stopping destroys the routine's frame";
  for (int i = 0; i < 10; ++i) device->step(1.0f);
  EXPECT_EQ(resumed, 1);
  EXPECT_EQ(device->routines().size(), 0u);
}

TEST_F(RoutineTest, DeactivatingTheObjectStopsItsRoutinesAndAnInactiveObjectCannotStartOne) {
  int ticks = 0;
  auto loop = [&]() -> Routine {
    for (;;) {
      ++ticks;
      co_await Wait::frame();
    }
  };
  host->startRoutine(loop());
  device->step(0.02f);
  // One tick when the routine was started and one in the frame after it.
  EXPECT_EQ(ticks, 2);
  host->gameObject().setActive(false);
  device->step(0.02f);
  EXPECT_EQ(ticks, 2);
  EXPECT_FALSE(host->startRoutine(loop())) << "refused on an inactive object";
}

class TimerTest : public ::testing::Test, public testsupport::DeviceFixture {
 protected:
  struct Host : Component {};
  Host* host = world().createObject("host")->addComponent<Host>();
};

TEST_F(TimerTest, RepeatingTimerKeepsItsCadenceWhateverTheFrameLength) {
  struct Row {
    float frame;
    float seconds;
    int expected;
  };
  // First delay 1 s, then every 15 s: fires at 1, 16, 31, 46.
  const Row rows[] = {{1.0f / 60, 50, 4}, {0.25f, 50, 4}, {0.3f, 30.9f, 2}, {0.1f, 0.85f, 0}};
  // The 0.3 s row runs for 30.9 s and so ends just before the call due at 31, which leaves the
  // calls at 1 and 16. The last row ends before the first delay is over.
  for (const auto& row : rows) {
    testsupport::DeviceFixture fresh;
    auto* h = fresh.world().createObject("h")->addComponent<Host>();
    int fired = 0;
    std::vector<float> at;
    h->invokeRepeating([&] { ++fired, at.push_back(fresh.device->time().time()); }, 1.0f, 15.0f);
    fresh.device->run(row.seconds, row.frame);
    EXPECT_EQ(fired, row.expected) << "frames of " << row.frame;
    // A call may come up to one frame late, because it has to wait for a frame to run in. The
    // bound is the same for each call, so lateness must not add up from one call to the next. The
    // extra 1e-3 allows for float rounding.
    for (size_t i = 0; i < at.size(); ++i)
      EXPECT_NEAR(at[i], 1.0f + 15.0f * i, row.frame + 1e-3) << "call " << i;
  }
}

TEST_F(TimerTest, CancelAndOneShot) {
  int repeating = 0, once = 0;
  auto id = host->invokeRepeating([&] { ++repeating; }, 0.1f, 0.1f);
  host->invoke([&] { ++once; }, 0.25f);
  device->run(0.5f, 0.05f);
  EXPECT_EQ(once, 1);
  const int seen = repeating;
  // Calls fall due at 0.1, 0.2, 0.3, 0.4 and 0.5. The last coincides with the end of the run,
  // where rounding decides, so four are enough.
  EXPECT_GE(seen, 4);
  host->cancelInvoke(id);
  // Only the repeating timer was cancelled, so this also shows that the one-shot removed itself
  // after its call.
  EXPECT_FALSE(host->isInvoking());
  device->run(1.0f, 0.05f);
  EXPECT_EQ(repeating, seen);
  EXPECT_EQ(once, 1);
}

TEST_F(TimerTest, PoolTimerReachesTheMainThreadOnlyThroughTheQueue) {
  // Declared before the timer, whose callback uses it, so it is destroyed after the timer.
  engine::ExecutionQueue queue;
  const auto mainThread = std::this_thread::get_id();
  std::atomic<bool> firedOnPool{false};
  std::thread::id ranOn;
  engine::PoolTimer timer(device->io(), std::chrono::milliseconds(30), [&] {
    // Set before the action is queued. Once the main thread sees the queue filled, the flag has
    // its final value.
    firedOnPool = std::this_thread::get_id() != mainThread;
    queue.enqueue([&] { ranOn = std::this_thread::get_id(); });
  });
  timer.start();
  // Waits at most about 200 x 5 ms = 1 s for a timer of 30 ms, and stops as soon as the action is
  // queued.
  for (int i = 0; i < 200 && queue.size() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_TRUE(firedOnPool);
  // A default-constructed id stands for no thread. ranOn needs no atomic, since it is written by
  // the action, which runs inside runAll on this thread.
  EXPECT_EQ(ranOn, std::thread::id()) << "nothing ran before the main thread drained the queue";
  queue.runAll([](const std::exception&) {});
  EXPECT_EQ(ranOn, mainThread);

  // A disposed timer never fires.
  std::atomic<int> late{0};
  engine::PoolTimer disposed(device->io(), std::chrono::milliseconds(20), [&] { ++late; });
  disposed.start();
  disposed.dispose();
  // Four times the timer's 20 ms, so its moment has passed before the count is read.
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  EXPECT_EQ(late, 0);
}

TEST(ExecutionQueueTest, RunsInOrderIncludingActionsQueuedWhileRunningAndSurvivesErrors) {
  engine::ExecutionQueue q;
  std::vector<int> order;
  q.enqueue([&] { order.push_back(1); q.enqueue([&] { order.push_back(3); }); });
  q.enqueue([&] { throw std::runtime_error("bad"); });
  q.enqueue([&] { order.push_back(2); });
  std::vector<std::string> errors;
  // The four are 1, the one that throws, 2, and the 3 queued by the first action. The new action
  // goes behind those already waiting, and the drain continues until it has run too. A throwing
  // action counts as run and its error goes to the handler.
  EXPECT_EQ(q.runAll([&](const std::exception& e) { errors.push_back(e.what()); }), 4u);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(errors, (std::vector<std::string>{"bad"}));
}

}  // namespace
