// The drift score panel shakes within a few pixels of its place while the local driver drifts,
// and keeps still otherwise.
#include "DrivingFixture.h"
#include "driving/shakeAnimation.h"
#include "engine/gui/RectTransform.h"

namespace drivingtest {
namespace {

class shakeAnimationTest : public DrivingFixture {
 protected:
  engine::RectTransform& panel() {
    return *ground.controls->gameObject().find("DriftPanel")->getComponent<engine::RectTransform>();
  }
};

TEST_F(shakeAnimationTest, ThePanelShakesWithinItsLimitsOnlyWhileADriftChainRuns) {
  auto* shake = panel().gameObject().getComponent<driving::shakeAnimation>();
  const engine::Vec2 home = shake->startPosition;
  ASSERT_NEAR(shake->maximum.x - home.x, 0.0021f * 1280, 1e-3f);
  ASSERT_NEAR(shake->maximum.y - home.y, 0.0021f * 720, 1e-3f);
  steps(20);
  EXPECT_EQ(panel().screenPosition(), home) << "no chain: the panel keeps still";

  car->distanceDrifting = true;
  car->driftTimer = 100;  // the chain keeps running while the car stands
  bool moved = false;
  for (int i = 0; i < 100; ++i) {
    steps(1);
    const engine::Vec2 p = panel().screenPosition();
    moved |= p != home;
    EXPECT_GE(p.x, shake->minimum.x - 1e-3f);
    EXPECT_LE(p.x, shake->maximum.x + 1e-3f);
    EXPECT_GE(p.y, shake->minimum.y - 1e-3f);
    EXPECT_LE(p.y, shake->maximum.y + 1e-3f);
  }
  EXPECT_TRUE(moved);

  car->hasLocalDriver = false;  // the driver got out
  const engine::Vec2 left = panel().screenPosition();
  steps(20);
  EXPECT_EQ(panel().screenPosition(), left);
}

}  // namespace
}  // namespace drivingtest
