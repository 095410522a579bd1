// The town dashboard's switcher on a headless device with the manual clock: which panels show in
// which avatar state, and the fade that lets a panel take touches only once fully shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "../characters/AvatarFixture.h"
#include "characters/carSeatIdentifier.h"
#include "driving/Car_Move.h"
#include "driving/DrivingGround.h"
#include "engine/gui/CanvasGroup.h"
#include "scenes/GUISwitchManager.h"

namespace {

using characters::TarvexCharacter;
using scenes::GUISwitchManager;

// Drives the dashboard switcher through a short frame loop: a test changes the avatar, seat or
// window state, lets time pass, then reads panel opacity and touch blocking. SetUp builds the
// switcher on top of the avatar fixture and lets it settle, so tests start from finished fades.
class GUISwitchManagerTest : public avatartest::AvatarFixture {
 protected:
  void SetUp() override {
    AvatarFixture::SetUp();
    engine::GameObject* host = world().createObject("Switcher");
    switcher = host->addComponent<GUISwitchManager>();
    switcher->configure(nlohmann::json::parse(R"({
      "steeringArea": ["Dashboard/Steering"], "carDashboardDriver": ["Dashboard/Speed", "Dashboard/ExitDriver"],
      "carBrakeAndGasPadel": ["Dashboard/Pedals"], "carDashboardPassenger": ["TownControls/PassengerPanel"],
      "joystickDashboard": ["Dashboard/Joystick"], "characterJumpDashboard": ["TownControls/Jump"],
      "characterGetInsideTheCarButton": ["TownControls/GetIn"], "sitButton": ["TownControls/Sit"],
      "standButton": ["TownControls/Stand"], "shuffleSitButton": ["TownControls/Pose"]})"));
    // Longer than either fade: at 6.5 per second a panel is full after about 0.15 s, at 8 per
    // second it is gone after 0.125 s.
    seconds(0.5f);
  }
  // Looks at the panel's first object and group only. A panel still fading out counts as shown,
  // because its opacity is above 0; a panel with no objects counts as hidden.
  bool shows(GUISwitchManager::PanelId id) const {
    const auto& p = switcher->panel(id);
    return !p.objects.empty() && p.objects.front()->activeSelf() && p.groups.front()->alpha > 0;
  }
  // The panel must have been configured: unlike shows(), this has no check for an empty group
  // list.
  bool takesTouches(GUISwitchManager::PanelId id) const { return switcher->panel(id).groups.front()->blocksRaycasts; }

  GUISwitchManager* switcher = nullptr;
};

TEST_F(GUISwitchManagerTest, EachAvatarStateShowsItsOwnPanels) {
  using P = GUISwitchManager;
  engine::GameObject* car = driving::placeCar(*device, "toyotaHilux1990_2", {0, 0.05f, 30});
  ASSERT_NE(car, nullptr);
  engine::GameObject* seat = car->findInDescendants("carSeatDriver");
  // One avatar situation; `on` lists the panels that must show, and any other configured panel
  // must be hidden.
  struct Case {
    const char* what;
    uint8_t state;
    bool atSeat, drives;
    std::vector<P::PanelId> on;
  };
  const Case cases[] = {
      {"on foot", TarvexCharacter::CHARACTER_ON_FOOT_STATE, false, false,
       {P::joystickDashboard, P::characterJumpDashboard, P::sitButton}},
      {"on foot at a seat", TarvexCharacter::CHARACTER_ON_FOOT_STATE, true, false,
       {P::joystickDashboard, P::characterJumpDashboard, P::sitButton, P::characterGetInsideTheCarButton}},
      {"waiting for a seat", TarvexCharacter::CHARACTER_TRANSITION_STATE, true, false, {}},
      {"driving", TarvexCharacter::CHARACTER_DRIVING_STATE, true, true,
       {P::steeringArea, P::carDashboardDriver, P::carBrakeAndGasPadel}},
      {"a passenger", TarvexCharacter::CHARACTER_PASSENGER_STATE, true, false, {P::carDashboardPassenger}},
      {"resting", TarvexCharacter::CHARACTER_RELAXING_STATE, false, false, {P::standButton, P::shuffleSitButton}},
  };
  // The cases share one avatar and one car, so each pass sets state, seat and driver flag again
  // rather than relying on what the previous case left.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    avatar->STATE = c.state;
    avatar->currentSeatGameobject = c.atSeat ? seat : nullptr;
    avatar->carSeatIdentifierRef = engine::Ref<engine::Component>(
        c.atSeat ? static_cast<engine::Component*>(seat->getComponent<characters::carSeatIdentifier>()) : nullptr);
    auto* move = car->getComponent<driving::Car_Move>();
    if (c.drives) driving::takeDriverRole(*move);
    move->hasLocalDriver = c.drives;
    seconds(0.5f);
    for (int i = 0; i < P::kPanelCount; ++i) {
      if (switcher->panel(static_cast<P::PanelId>(i)).objects.empty()) continue;
      const bool wanted = std::find(c.on.begin(), c.on.end(), i) != c.on.end();
      EXPECT_EQ(shows(static_cast<P::PanelId>(i)), wanted) << P::panelName(static_cast<P::PanelId>(i));
    }
  }
  // Not spawned, or behind a full-screen window: none of them.
  townState->window = true;
  // Relies on "resting" being the last case: the stand button was showing until the window opened,
  // so its absence here is due to the window.
  seconds(0.5f);
  EXPECT_FALSE(shows(P::standButton));
}

TEST_F(GUISwitchManagerTest, APanelTakesTouchesOnlyOnceFullyShownAndStopsAtOnceWhenHidden) {
  using P = GUISwitchManager;
  ASSERT_TRUE(shows(P::joystickDashboard));
  avatar->STATE = TarvexCharacter::CHARACTER_RELAXING_STATE;
  frames(1);
  EXPECT_FALSE(takesTouches(P::joystickDashboard)) << "hiding stops its touches at once";
  EXPECT_TRUE(shows(P::joystickDashboard)) << "while it fades out";
  frames(6);  // 0.1 s: 8 per second takes it to 0.2
  // The count is seven frames, including the single one stepped above: 1 - 56/60 is about 0.07,
  // still visible.
  EXPECT_NEAR(switcher->panel(P::joystickDashboard).groups.front()->alpha, 1 - 7 * 8.0f / 60, 0.02f);
  seconds(0.2f);
  EXPECT_FALSE(shows(P::joystickDashboard));
  // Shown again from half faded: opacity first, touches only when it is full.
  avatar->STATE = TarvexCharacter::CHARACTER_ON_FOOT_STATE;
  // Set by hand so the fade-in starts from a known opacity.
  switcher->panels[P::joystickDashboard].groups.front()->alpha = 0.5f;
  frames(4);  // 0.5 + 4 x 6.5 / 60 = 0.93
  EXPECT_FALSE(takesTouches(P::joystickDashboard));
  frames(2);
  // Six steps from 0.5 would add up to 1.15, so an exact 1 also shows that the opacity is capped.
  EXPECT_FLOAT_EQ(switcher->panel(P::joystickDashboard).groups.front()->alpha, 1);
  // Touches are checked one frame after full opacity, leaving the switcher a frame to see the
  // finished fade.
  frames(1);
  EXPECT_TRUE(takesTouches(P::joystickDashboard));
}

}  // namespace
