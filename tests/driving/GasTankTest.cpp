// Fuel: the stored level per car model, consumption by pedal, the drag rule, the car's tag, the
// gas station zone, the dashboard's fuel display and the get-more-gas button.
#include "DrivingFixture.h"
#include "driving/FillGasTank.h"
#include "engine/core/World.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/Image.h"
#include "engine/gui/Text.h"
#include "engine/physics/BoxCollider.h"
#include "shop/PopUpBuy.h"

namespace drivingtest {
namespace {

using driving::Car_Move;
using driving::GasTank;

// The car class name with "GS" added. It must match the fixture's carClass, or the settings checks
// would look at an entry the tank doesn't use.
constexpr const char* kKey = "MiaMelodic2017_17GS";

// Works on the one car and tank that DrivingFixture builds. Tests set the level or the pedals
// directly, then step the device so that the tank, the dashboard and the stored setting catch up.
class GasTankTest : public DrivingFixture {
 protected:
  // The scene's buy pop-up, which the client's driving ground also has.
  void SetUp() override {
    device->world().createObject(shop::PopUpBuy::kSceneObjectName)->addComponent<shop::PopUpBuy>();
    DrivingFixture::SetUp();
  }
  shop::PopUpBuy* popUp() {
    return device->world().find(shop::PopUpBuy::kSceneObjectName)->getComponent<shop::PopUpBuy>();
  }
  // The dashboard after one frame with the tank at `level`.
  void showLevel(float level) {
    tank->gasTank = level;
    // Coasting uses no fuel, so with no pedal held the dashboard shows the very level that was
    // set.
    steps(1);
  }
  bool getMoreGasShown() {
    // All three are needed: a visible button that blocks no raycasts or isn't interactable could
    // not be pressed.
    auto* g = ground.controls->getMoreGasImageCanvasGroup.get();
    return g->alpha == 1 && g->blocksRaycasts && g->interactable;
  }
};

TEST_F(GasTankTest, ANewCarModelStartsFullAndStoresItsLevelUnderItsClassName) {
  EXPECT_EQ(tank->currentlyEquipedCar, kKey);
  EXPECT_TRUE(device->settings().hasKey(kKey));
  EXPECT_EQ(device->settings().getFloat(kKey), 840);
  EXPECT_EQ(tank->gasTank, 840);
}

TEST_F(GasTankTest, AStoredLevelOutsideTheTankReadsEmpty) {
  struct Case {
    // Both ends of 0 to 840 are valid. A value beyond them isn't clamped: 840.5 gives 0, not 840.
    float stored, level;
  } cases[] = {{500, 500}, {0, 0}, {840, 840}, {840.5f, 0}, {-1, 0}, {1e9f, 0}};
  for (const Case& c : cases) {
    device->settings().setFloat(kKey, c.stored);
    tank->checkTankByCar(kKey);
    EXPECT_EQ(tank->gasTank, c.level) << c.stored;
  }
}

TEST_F(GasTankTest, EveryPedalUsesFuelAndCoastingUsesNone) {
  struct Case {
    bool gas, brake;
    bool uses;
  } cases[] = {{true, false, true}, {false, true, true}, {false, false, false}, {true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "gas " << c.gas << " brake " << c.brake);
    ground.controls->isGasPadelPressed = c.gas;
    ground.controls->isBrakePressed = c.brake;
    // One step lets the new pedals take effect before the starting level is read.
    steps(1);
    const float before = tank->gasTank;
    seconds(2);
    // Fuel goes at one unit a second, so two seconds cost 2. Holding both pedals costs the same 2,
    // not 4.
    EXPECT_NEAR(before - tank->gasTank, c.uses ? 2.0f : 0.0f, 0.03f);
  }
  ground.controls->isGasPadelPressed = true;
  seconds(1.5f);
  // With a save about every second and one unit used a second, the stored level can trail the tank
  // by about 1.
  EXPECT_NEAR(device->settings().getFloat(kKey), tank->gasTank, 1.05f) << "saved about once a second while driving";
}

TEST_F(GasTankTest, TheDragFollowsTheBrakeAndAnEmptyTank) {
  tank->initialDrag = 0.05f;
  struct Case {
    int state;
    float level, drag;
  } cases[] = {{Car_Move::BRAKING_STATE, 840, 1},    {Car_Move::BRAKING_STATE, 0, 1},
               {Car_Move::FLOORING_IT_STATE, 0.99f, 0.3f}, {Car_Move::IDLE_GAS_STATE, 1, 0.05f},
               {Car_Move::FLOORING_IT_STATE, 500, 0.05f}};
  for (const Case& c : cases) {
    car->GAS_STATE = c.state;
    tank->gasTank = c.level;
    // Called directly, with no step in between, so it reads exactly the state and level set above.
    tank->checkIfPlayerHasNoPetrol();
    EXPECT_FLOAT_EQ(body->drag(), c.drag) << c.state << " " << c.level;
  }
  tank->filledTheTank();
  EXPECT_EQ(tank->gasTank, 840);
  EXPECT_EQ(device->settings().getFloat(kKey), 840);
}

TEST_F(GasTankTest, TheGaugeAndTheGetMoreGasButtonFollowTheLevel) {
  const engine::Color white{1, 1, 1, 1}, yellow{1, 0.92f, 0.016f, 1}, red{1, 0, 0, 1};
  // The limits are a quarter and a tenth of 840, and both belong to the lower band: 210 is already
  // yellow and 84 already red with the button. The text is too coarse to tell 84.01 from 84, as
  // both read "10", so the colour and the button prove the limit.
  struct Case {
    float level;
    bool button;
    engine::Color color;
    std::string percent;
  } cases[] = {{840, false, white, "100"},  {210.01f, false, white, "25"}, {210, false, yellow, "25"},
               {84.01f, false, yellow, "10"}, {84, true, red, "10"},       {0, true, red, "0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    showLevel(c.level);
    EXPECT_EQ(getMoreGasShown(), c.button);
    EXPECT_EQ(ground.controls->gasBar->color, c.color);
    EXPECT_EQ(ground.controls->gasText->text, c.percent);
  }
  // In reserve the bar blinks between 0 and a tenth, once a second.
  showLevel(50);
  engine::Image* bar = ground.controls->gasBar.get();
  EXPECT_LE(bar->fillAmount, 0.1f);
  std::vector<float> seen;
  // 150 steps of 0.02 s are three seconds, enough for several blinks. Only changes of the fill are
  // recorded, so three entries mean it switched at least twice.
  for (int i = 0; i < 150; ++i) {
    tank->gasTank = 50;
    steps(1);
    if (seen.empty() || seen.back() != bar->fillAmount) seen.push_back(bar->fillAmount);
  }
  EXPECT_GE(seen.size(), 3u);
  for (float f : seen) EXPECT_TRUE(f == 0 || std::abs(f - 0.1f) < 1e-6f) << f;
}

TEST_F(GasTankTest, TheStationZoneTakesOnlyTheLocalDriversCarAndClosesThePopUpOnLeaving) {
  engine::GameObject* station = device->world().createObject("GasStation");
  station->transform().setPosition({0, 1, 40});
  auto* zone = station->addComponent<engine::BoxCollider>();
  zone->setSize({10, 4, 10});
  // As a trigger the box reports the car without stopping it. It covers z 35 to 45, well away from
  // the car's start at z 0.
  zone->setIsTrigger(true);
  station->addComponent<driving::FillGasTank>();
  // Held by reference, so each later check reads the current value.
  bool& inside = driving::FillGasTank::isInsideGasStation(*device);

  // A car nobody drives is tagged "iamacar" and changes nothing.
  car->hasLocalDriver = false;
  steps(1);
  EXPECT_EQ(tank->tagMeAsPlayerCarToGetSomeFuelifIsMine->tag(), "iamacar");
  carObject->transform().setPosition({0, 0.05f, 40});
  steps(5);
  EXPECT_FALSE(inside);
  // The car leaves first, so that the next move is a new entry, this time with a local driver.
  carObject->transform().setPosition({0, 0.05f, 0});
  steps(5);

  driving::takeDriverRole(*car);
  steps(1);
  EXPECT_EQ(tank->tagMeAsPlayerCarToGetSomeFuelifIsMine->tag(), "playercar");
  carObject->transform().setPosition({0, 0.05f, 40});
  steps(5);
  EXPECT_TRUE(inside);
  EXPECT_TRUE(getMoreGasShown()) << "in the station the button shows whatever the level";
  car->hasLocalDriver = false;
  steps(2);
  EXPECT_EQ(tank->tagMeAsPlayerCarToGetSomeFuelifIsMine->tag(), "playercar") << "the tag holds inside the station";
  car->hasLocalDriver = true;
  // The tank is far above the reserve here, so it is being in the station that makes the button
  // offer FillTank.
  ground.controls->getMoreGasGuiEvent();
  EXPECT_TRUE(popUp()->popUpBuyVisible);
  EXPECT_EQ(popUp()->currentRequstedAction, shop::requstedAction::FillTank);
  carObject->transform().setPosition({0, 0.05f, 0});
  steps(5);
  EXPECT_FALSE(inside);
  EXPECT_FALSE(popUp()->popUpBuyVisible) << "leaving the station closes the pop-up";
}

TEST_F(GasTankTest, TheGetMoreGasButtonOffersTheExpressFillOnlyInReserveAndPaysNothingYet) {
  // The same limit as the gauge's button: just above 84 the press does nothing, and at 84 it opens
  // the pop-up. The car is outside the station, so the offer is ExpressFill.
  tank->gasTank = 84.01f;
  ground.controls->getMoreGasGuiEvent();
  EXPECT_FALSE(popUp()->popUpBuyVisible);
  tank->gasTank = 84;
  ground.controls->getMoreGasGuiEvent();
  EXPECT_TRUE(popUp()->popUpBuyVisible);
  EXPECT_EQ(popUp()->currentRequstedAction, shop::requstedAction::ExpressFill);
  steps(1);
  EXPECT_LE(tank->gasTank, 84) << "no payment, no fuel";
  EXPECT_EQ(record().coin, 0);
}

}  // namespace
}  // namespace drivingtest
