// The driving controls through injected touches (the player's path): the steering strip and its
// clamp, the pedals and the pedal state they choose, the speedometer's digits, the flip and
// hazard buttons; and the walking joystick's walk and run.
#include "DrivingFixture.h"
#include "driving/CarLightManager.h"
#include "driving/LocalAvatar.h"
#include "driving/TarvexJoystick.h"
#include "engine/gui/GuiSystem.h"
#include "engine/gui/Image.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "support/StandIns.h"

namespace drivingtest {
namespace {

using driving::Car_Move;

// The tests drive the controls as a player does, by finger id and screen position. A touch is only
// acted on when a frame runs, so steps or seconds follow each touch before anything is checked.
class guiTouchesManagerTest : public DrivingFixture {
 protected:
  engine::Input& input() { return engine::Input::of(*device); }
  driving::guiTouchesManager& controls() { return *ground.controls; }
  // Adds half the size to the corner of the screen rectangle, which gives a point that touchDown
  // can take directly. The component's object must carry a RectTransform.
  engine::Vec2 centre(const engine::Component* c) {
    const engine::Rect r = c->gameObject().getComponent<engine::RectTransform>()->screenRect();
    return {r.x + r.width / 2, r.y + r.height / 2};
  }
  // Writes one "[placeholder|digit]" pair per position, hundreds first, so a single string
  // comparison covers all six texts. A speed of 42 reads "[0|][|4][|2]".
  std::string digits() {
    std::string out;
    for (int i = 0; i < 3; ++i)
      out += "[" + controls().carSpeedDummyDigitsText[i]->text + "|" + controls().carSpeedDigitsText[i]->text + "]";
    return out;
  }
};

TEST_F(guiTouchesManagerTest, TheStripSteersWithTheFingersOffsetAndClampsAtFullLock) {
  const engine::Vec2 mid = centre(controls().steeringAreaRect.get());
  const float half = controls().rectangleWidthDividedByTwo;
  ASSERT_NEAR(half, 280, 1) << "the strip is 560 units wide on a 1280 x 720 screen";
  input().touchDown(5, mid);
  steps(1);
  EXPECT_EQ(car->steerAngle, 0);
  EXPECT_TRUE(controls().fingerPositionGameobject->gameObject().activeSelf()) << "the marker shows";
  struct Case {
    float offset, angle;
  } cases[] = {{0.5f, 17.5f}, {1.0f, 35}, {1.6f, 35}, {-0.25f, -8.75f}, {-3, -35}};
  // The same finger id moves throughout, so the strip keeps following it even outside its own
  // rectangle. Offsets count in half widths: 0.5 is about 140 units right of the middle and gives
  // 0.5 * 35 = 17.5 degrees, while 1.6 would give 56 and is held at 35.
  for (const Case& c : cases) {
    input().touchMove(5, {mid.x + c.offset * half, mid.y});
    steps(1);
    EXPECT_NEAR(car->steerAngle, c.angle, 0.01f) << c.offset;
    EXPECT_NEAR(controls().steeringAngle, c.angle, 0.01f);
  }
  input().touchUp(5);
  steps(1);
  EXPECT_EQ(car->steerAngle, 0) << "released: straight at once";
  EXPECT_FALSE(controls().fingerPositionGameobject->gameObject().activeSelf());
}

TEST_F(guiTouchesManagerTest, ThePedalsChooseThePedalState) {
  const engine::Vec2 gas = centre(controls().gasPadelImagel.get()), brake = centre(controls().brakeImage.get());
  // A touch reaches the pedal in the frame's GUI pass; the next frame's update reads it.
  input().touchDown(1, gas);
  steps(2);
  EXPECT_EQ(car->GAS_STATE, Car_Move::FLOORING_IT_STATE);
  EXPECT_EQ(controls().gasPadelImagel->color.r, 0) << "a held pedal is tinted black";
  // A second finger id keeps both pedals down at once. It stays down until the reverse checks are
  // over, so the later changes of state come from the car's motion and the released gas, not from
  // a new brake touch.
  input().touchDown(2, brake);
  steps(2);
  EXPECT_EQ(car->GAS_STATE, Car_Move::FLOORING_IT_STATE) << "gas wins over brake";
  // Builds up forward speed. Without it the car could be standing when the gas is released, and
  // the brake would choose reverse instead of braking.
  seconds(2);
  input().touchUp(1);
  steps(2);
  EXPECT_EQ(car->GAS_STATE, Car_Move::BRAKING_STATE) << "rolling forwards, the brake brakes";
  EXPECT_EQ(controls().gasPadelImagel->color.r, 1);
  // Long enough for the car to come to a stop under the held brake, which is when the same pedal
  // changes from braking to reversing.
  seconds(3);
  EXPECT_EQ(car->GAS_STATE, Car_Move::REVERSE_STATE) << "stopped, the brake reverses";
  EXPECT_EQ(controls().theLastGasStateWeUsed, Car_Move::REVERSE_STATE);
  seconds(1);
  EXPECT_EQ(car->GAS_STATE, Car_Move::REVERSE_STATE) << "rolling backwards, it keeps reversing";
  input().touchUp(2);
  steps(2);
  EXPECT_EQ(car->GAS_STATE, Car_Move::IDLE_GAS_STATE);

  // Not spawned, or a full-screen window: the car idles and the pedals let go.
  input().touchDown(1, gas);
  // The gas must be seen as held before the window opens, or the pedal's release below would prove
  // nothing.
  steps(2);
  auto town = std::make_shared<testsupport::TownStateStandIn>();
  // The player counts as spawned here, so the open window alone has to make the car idle.
  town->spawned = town->window = true;
  screens::TownState::install(*device, town);
  steps(1);
  EXPECT_EQ(car->GAS_STATE, Car_Move::IDLE_GAS_STATE);
  EXPECT_FALSE(controls().isGasPadelPressed);
}

TEST_F(guiTouchesManagerTest, TheSpeedometerFillsDigitsAndPlaceholders) {
  struct Case {
    std::string text, shown;
  } cases[] = {
      {"7", "[0|][0|][|7]"},     {"42", "[0|][|4][|2]"}, {"185", "[|1][|8][|5]"},
      {"", "[0|][0|][0|]"},      {"1000", "[0|][0|][0|]"},
  };
  for (const Case& c : cases) {
    // No step runs between this call and the reading, since a step would overwrite the text with
    // the car's own speed. Digits fill from the right; empty text and more than three characters
    // both leave the three placeholders.
    controls().sortOutSpeedDigits(c.text);
    EXPECT_EQ(digits(), c.shown) << c.text;
  }
  // Each step shows the driven car's speed; a stopped car shows the placeholders only.
  steps(1);
  EXPECT_EQ(digits(), "[0|][0|][0|]");
  rollAt(50);
  const int speed = car->currentSpeed;  // the controls' step comes before the car's
  steps(1);
  // Built for a speed of two digits: 50 gives 50 / 10 = 5 and 50 % 10 = 0, with the hundreds left
  // as a placeholder.
  EXPECT_EQ(digits(), "[0|][|" + std::to_string(speed / 10) + "][|" + std::to_string(speed % 10) + "]");
}

TEST_F(guiTouchesManagerTest, FlipPutsTheCarUprightAboveWhereItWasAndHazardTogglesTheFlashers) {
  rollAt(0);
  const engine::Vec3 before = carObject->transform().position();
  carObject->transform().setRotation(engine::fromEuler({0, 40, 170}));  // on its roof
  steps(1);
  controls().flipCarGuiEvent();
  // A dot product of 1 between unit quaternions means the same orientation, so both the roll of
  // 170 and the yaw of 40 degrees have been replaced by the upright pose.
  EXPECT_NEAR(glm::dot(carObject->transform().rotation(), car->fixFlip), 1, 1e-4f);
  EXPECT_GT(carObject->transform().position().y, before.y + 1.0f);

  auto* lights = carObject->getComponent<driving::CarLightManager>();
  ASSERT_TRUE(engine::GuiSystem::of(*device).tapControl("Dashboard/Hazard"));
  steps(2);
  EXPECT_TRUE(lights->startFlashing);
  seconds(2.1f);
  // Called directly with no step afterwards, so the checks below show that switching off clears
  // the lamps itself and does not wait for a later update.
  controls().flashLightSwitchGuiEvent();
  EXPECT_FALSE(lights->startFlashing);
  EXPECT_FALSE(lights->isFlashLightOn);
  EXPECT_FALSE(lights->LFrontFlashLightComponent->enabled()) << "switching off puts the flashers out";
}

// The avatar as the joystick sees it.
class FakeAvatar : public engine::Component, public driving::LocalAvatar {
  ENGINE_COMPONENT(FakeAvatar)
 public:
  int state = OnFoot;
  bool idle = false, walking = false, running = false;
  // Starts at a value that is none of the expected 0, 1 and 2, so a speed check cannot pass unless
  // the joystick has called setAnimatorSpeed.
  int speed = -1;
  int avatarState() const override { return state; }
  void setMovement(bool i, bool w, bool r) override {
    idle = i;
    walking = w;
    running = r;
  }
  void setAnimatorSpeed(int s) override { speed = s; }
};

TEST_F(guiTouchesManagerTest, TheJoystickWalksAndRunsPast85PercentAndIdlesWhenTheAvatarSits) {
  engine::GameObject* dashboard = controls().gameObject().root();
  dashboard->find("Joystick")->setActive(true);
  auto* stick = dashboard->getComponent<driving::TarvexJoystick>();
  auto* avatar = device->world().createObject("Avatar")->addComponent<FakeAvatar>();
  driving::LocalAvatar::install(*device, *avatar);
  steps(1);
  const engine::Vec2 c{stick->horizontalRectCenterPoint, stick->verticalRectCenterPoint};
  const float half = stick->rectangleWidthDividedByTwo;
  // Offsets are in half widths of the stick. Exactly 0.85 still walks and 0.86 runs, in the
  // negative direction too. The offset of 2 is reported as 2, unlike the steering strip, which
  // stops at full lock.
  struct Case {
    engine::Vec2 offset;
    bool running;
  } cases[] = {{{0.5f, 0}, false}, {{0.85f, 0}, false}, {{0, -0.86f}, true}, {{0.9f, 0.2f}, true}, {{2, 0}, true}};
  for (const Case& k : cases) {
    engine::PointerEventData e;
    e.position = c + k.offset * half;
    // The handler takes effect within the call, so no step is needed before the checks.
    stick->onDragJoystick(e);
    EXPECT_NEAR(stick->x, k.offset.x, 1e-4f);
    EXPECT_NEAR(stick->y, k.offset.y, 1e-4f) << "not clamped";
    EXPECT_EQ(avatar->running, k.running) << k.offset.x << "," << k.offset.y;
    EXPECT_EQ(avatar->walking, !k.running);
    EXPECT_EQ(avatar->speed, k.running ? 2 : 1);
  }
  stick->onPointerUpJoystick({});
  EXPECT_EQ(stick->x, 0);
  EXPECT_TRUE(avatar->idle);
  EXPECT_EQ(avatar->speed, 0);

  engine::PointerEventData e;
  e.position = c + engine::Vec2(0.5f * half, 0);
  stick->onDragJoystick(e);
  // The stick is still held half way when the avatar starts driving. No pointer event follows, so
  // the next step has to notice the new state and do the same reset as a release.
  avatar->state = driving::LocalAvatar::Driving;
  steps(1);
  EXPECT_EQ(stick->x, 0) << "not on foot: the stick lets go";
  EXPECT_TRUE(avatar->idle);
}

}  // namespace
}  // namespace drivingtest
