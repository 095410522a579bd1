// Routines and their waits (a frame, seconds, a physics step, a condition), sub-routines,
// errors, and stopping them.
#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/core/GameObject.h"
#include "support/DeviceFixture.h"

namespace {

using engine::Component;
using engine::Routine;
namespace Wait = engine::Wait;

class RoutineTest : public ::testing::Test, public testsupport::DeviceFixture {
 protected:
  struct Host : Component {};
  // Base classes are built before members, so the device already exists when this initializer asks
  // for its world.
  Host* host = world().createObject("host")->addComponent<Host>();
};

// The references are kept in the coroutine's frame across every wait, so the log and the device
// must outlive the routine. Times are logged in whole hundredths of a second, 1.1 s as 110.
Routine waitsInOrder(std::vector<std::string>& log, engine::Device& d) {
  log.push_back("first step");
  co_await Wait::frame();
  log.push_back("frame " + std::to_string(d.time().frameCount()));
  co_await Wait::seconds(1.0f);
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
  for (int i = 0; i < 9; ++i) device->step(0.1f);  // frames 2..10: time 1.0
  EXPECT_EQ(log.back(), "frame 1") << "0.9 s after the wait began is not yet 1 s";
  device->step(0.1f);  // frame 11, time 1.1
  EXPECT_EQ(log.back(), "seconds at 110");
  // Read while the routine is already waiting for a physics step. The 0.01 s frame brings none;
  // the 0.02 s one brings the single step that resumes it.
  const auto steps = device->time().fixedStepCount();
  device->step(0.01f);  // no step in this frame
  EXPECT_EQ(log.size(), 3u);
  device->step(0.02f);
  EXPECT_EQ(log.back(), "after step " + std::to_string(steps + 1));
  EXPECT_EQ(device->routines().count(host), 0u) << "a finished routine is gone";
}

TEST_F(RoutineTest, UntilSubRoutinesAndErrors) {
  bool ready = false;
  std::vector<std::string> log;
  // Both lambdas capture by reference and stay in named variables, because their routines reach
  // the captures through the lambda object after each wait.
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
  // The condition is checked again each frame, and the sub-routine runs to its first wait in the
  // same frame that it is reached.
  EXPECT_EQ(log, (std::vector<std::string>{"ready", "inner start"}));
  device->step(0.02f);
  // The outer routine goes on in the very frame its sub-routine ends, without losing one between
  // them.
  EXPECT_EQ(log, (std::vector<std::string>{"ready", "inner start", "inner end", "after inner"}));
  EXPECT_TRUE(capture.contains("boom")) << "an error ends the routine and is logged";
  EXPECT_EQ(device->routines().size(), 0u);
}

TEST_F(RoutineTest, StopAllEndsWaitingRoutinesAndOneThatIsRunning) {
  int resumed = 0;
  bool destroyedLocal = false;
  struct Flag {
    bool* f;
    // Runs when the coroutine's frame is destroyed, even if it is suspended at a wait, so it shows
    // that a stopped routine releases its locals.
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
  // The one count is the stopper's own: code after stopAllRoutines still runs up to the next wait.
  EXPECT_EQ(resumed, 1);
  EXPECT_TRUE(destroyedLocal) << "stopping destroys the routine's frame";
  // Ten seconds, well past the waiter's five, so a routine that was only forgotten in the count
  // would still resume and show up.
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
  // One tick from the start call itself, which runs to the first wait, and one from the frame.
  EXPECT_EQ(ticks, 2);
  host->gameObject().setActive(false);
  device->step(0.02f);
  EXPECT_EQ(ticks, 2);
  EXPECT_FALSE(host->startRoutine(loop())) << "refused on an inactive object";
}


}  // namespace
