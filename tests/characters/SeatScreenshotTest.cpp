// A player seated at the wheel of her own car on a window (Xvfb): the avatar sits on the driver
// seat, the follow camera has glided behind the car, and the driving dashboard (steering strip,
// pedals, speedometer, fuel, the exit button) has faded in while the joystick and jump button have
// gone. The picture is written to BRAKORA_SCREENSHOT_DIR when it is set. Without a virtual display
// the case skips.
#include <gtest/gtest.h>

#include "characters/TarvexCharacter.h"
#include "characters/characterCarRide.h"
#include "driving/SmoothFollowCSharp.h"
#include "engine/core/GameObject.h"
#include "engine/gui/CanvasGroup.h"
#include "rooms/zelvanNetworkManager.h"
#include "support/TownWindowFixture.h"

namespace {

using characters::TarvexCharacter;

class SeatScreenshotTest : public townsupport::TownWindowFixture {};

TEST_F(SeatScreenshotTest, SeatedAtTheWheelTheDrivingDashboardShows) {
  h.enterTown(*alice, 2);
  ASSERT_TRUE(h.untilSpawned({alice}, 180)) << "a window's frames are slow on a loaded machine";
  engine::GameObject* car = alice->manager().playerCar.get();
  ASSERT_NE(car, nullptr);
  characters::characterCarRide::instance(alice->device())->tryGetInsideTheCar(*car->findInDescendants("carSeatDriver"));
  ASSERT_TRUE(h.until([&] {
    const TarvexCharacter* me = TarvexCharacter::forLocalPlayer(alice->device());
    return me && me->STATE == TarvexCharacter::CHARACTER_DRIVING_STATE;
  }, 120));
  h.stepFor(60);  // 3 s: the camera's glide and the panels' fades
  const engine::Bitmap& picture = frame();
  keep(picture, "seated-at-the-wheel.png");

  auto visible = [&](const char* path) {
    const engine::GameObject* panel = alice->town->find(path);
    const auto* group = panel ? panel->getComponent<engine::CanvasGroup>() : nullptr;
    return panel && panel->activeInHierarchy() && group && group->alpha == 1;
  };
  for (const char* shown : {"Dashboard/Steering", "Dashboard/Pedals", "Dashboard/Speed", "Dashboard/ExitDriver"})
    EXPECT_TRUE(visible(shown)) << shown;
  for (const char* gone : {"Dashboard/Joystick", "TownControls/Jump", "TownControls/GetIn"})
    EXPECT_FALSE(visible(gone)) << gone;
  const auto* follow = alice->manager().cameraSmoothFollowComponent.get();
  EXPECT_TRUE(follow->targetCar);
  EXPECT_EQ(follow->target.get(), car);
}

}  // namespace
