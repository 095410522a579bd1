// Fixed steps per frame and the time scale, on the manual clock.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "support/DeviceFixture.h"

namespace {

using engine::Component;

struct StepCounter : Component {
  int steps = 0, frames = 0;
  float stepLength = 0;
  void fixedUpdate() override {
    ++steps;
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
    if (c->steps) {
      EXPECT_FLOAT_EQ(c->stepLength, 0.02f) << "inside a step the frame length is the step length";
    }
  }
}

TEST_F(TimeTest, TimeScaleAndUnscaledTime) {
  device->time().setTimeScale(0.5f);
  device->step(0.2f);
  EXPECT_NEAR(device->time().time(), 0.1f, 1e-6);
  EXPECT_NEAR(device->time().unscaledTime(), 0.2f, 1e-6);
  EXPECT_EQ(device->time().frameCount(), 1);
}


}  // namespace
