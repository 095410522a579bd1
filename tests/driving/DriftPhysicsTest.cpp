// The drift on the real physics: the front-wheel-drive car, its rear friction set-up and the rear
// brake that idle keeps, on the flat ground. A flick of the wheel with a tap of the brake above
// 80 km/h throws the tail out; gas with a little counter-steer holds the slide with the rear-left
// tyre's sideways slip outside the scoring band for seconds; wheels straight and gas catch it.
#include <cmath>

#include "DrivingFixture.h"

namespace drivingtest {
namespace {

class DriftPhysicsTest : public DrivingFixture, public ::testing::WithParamInterface<float> {
 protected:
  float slideAngle() const {  // degrees between the car's heading and its travel
    return engine::signedAngle(carObject->transform().forward(), body->velocity(), engine::axis::up);
  }
  void pedals(bool gas, bool brake) {
    ground.controls->isGasPadelPressed = gas;
    ground.controls->isBrakePressed = brake;
  }
};

TEST_P(DriftPhysicsTest, AFlickAndABrakeTapThrowTheCarIntoASlideThatSteeringAndGasCatch) {
  const float side = GetParam();
  pedals(true, false);
  for (int i = 0; i < 1500 && car->currentSpeed < 130; ++i) steps(1);
  ASSERT_GE(car->currentSpeed, 130);
  EXPECT_LT(std::abs(car->RL_wheel_hit.sidewaysSlip), 0.1f) << "straight at speed: the rear grips";

  float outside = 0, largestAngle = 0, largestSlip = 0;
  auto drive = [&](float secondsToDrive) {
    for (int i = 0; i < static_cast<int>(secondsToDrive / 0.02f + 0.5f); ++i) {
      steps(1);
      const float s = car->RL_wheel_hit.sidewaysSlip;
      if ((s > 0.4f || s < -0.4f) && car->currentSpeed > 80) outside += 0.02f;
      largestAngle = std::max(largestAngle, std::abs(slideAngle()));
      largestSlip = std::max(largestSlip, std::abs(s));
    }
  };
  // The throw: 25 degrees and a tenth of a second of brake; idle keeps the rear wheels locked.
  car->steerAngle = 25 * side;
  pedals(false, true);
  drive(0.1f);
  pedals(false, false);
  drive(0.3f);
  EXPECT_GT(side * body->angularVelocity().y, 0.2f) << "the car turns into the flick";
  // The hold: gas and 5 degrees of counter-steer.
  car->steerAngle = -5 * side;
  pedals(true, false);
  drive(2);
  EXPECT_GT(largestSlip, 2.0f) << "the rear slid past its grip peak";
  EXPECT_GT(largestAngle, 8.0f);
  EXPECT_GT(car->currentDistance, 0) << "a chain runs";
  // The catch.
  car->steerAngle = 0;
  drive(3);
  EXPECT_GE(outside, 2.0f) << "seconds outside the band above 80 km/h";
  EXPECT_LT(std::abs(slideAngle()), 2.0f) << "caught: the car runs where it points";
  EXPECT_LT(std::abs(body->angularVelocity().y), 0.05f);
  EXPECT_LT(std::abs(car->RL_wheel_hit.sidewaysSlip), 0.4f);
  EXPECT_GT(car->currentSpeed, 80);
  EXPECT_GT(ground.driftManager->distance, 10) << "the chain's score stays as the run's best";
  EXPECT_GT(record().coin, 0);
}

INSTANTIATE_TEST_SUITE_P(BothWays, DriftPhysicsTest, ::testing::Values(1.0f, -1.0f),
                         [](const auto& info) { return info.param > 0 ? std::string("Right") : std::string("Left"); });

}  // namespace
}  // namespace drivingtest
