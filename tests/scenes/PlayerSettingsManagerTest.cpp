// The settings window on a headless phone: its pages open with their buttons and the back key
// steps back through them; every choice is stored, read back by the next run and put to work
// (the grip on the car's wheels, the distance and height on the follow camera, the sound on the
// listener, the picture quality on the renderer);
// broken stored values fall back to the defaults; the window follows the screen's shape.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "driving/Car_Move.h"
#include "driving/DrivingGround.h"
#include "driving/HandlingSettings.h"
#include "driving/SmoothFollowCSharp.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/gui/GuiSystem.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "rooms/zelvanNetworkManager.h"
#include "scenes/PlayerSettingsManager.h"
#include "screens/QuitOnEscapeOrBack.h"
#include "strings/zelvan_strings.h"
#include "support/DeviceFixture.h"

namespace {

using scenes::PlayerSettingsManager;

// A phone with the settings manager, the back key's handler and a headless GUI.
struct SettingsPhone {
  // Stored settings are applied before the settings component is added, so the component meets a
  // device already set up from the data folder. The closing step gives it a first frame before the
  // test body uses it.
  explicit SettingsPhone(const std::filesystem::path& data) : device(testsupport::manualOptions(data)) {
    engine::Input::of(device);
    engine::Physics::of(device);
    engine::RenderSystem::of(device);
    engine::GuiSystem::of(device);
    PlayerSettingsManager::applyStoredSettings(device);  // as the main scene does at start-up
    screens::QuitOnEscapeOrBack::build(device)->setActive(true);
    settings = device.world().createObject("PlayerSettings")->addComponent<PlayerSettingsManager>();
    device.step(0.02f);
  }
  void frames(int n = 3) {
    for (int i = 0; i < n; ++i) device.step(0.02f);
  }
  engine::GuiSystem& gui() { return engine::GuiSystem::of(device); }
  // Gives the first control with this caption, or null when none is drawn. The pointer leads into
  // the GUI's own list, so look the caption up again after a step instead of keeping it.
  const engine::GuiControl* control(const std::string& label) {
    for (const auto& c : gui().controls())
      if (c.label == label) return &c;
    return nullptr;
  }
  // Steps the frames even when no control was found, and answers whether the tap landed. The steps
  // let the window redraw, so the next lookup sees the new page.
  bool tap(const std::string& label) {
    const bool found = gui().tapControl(label);
    frames();
    return found;
  }
  // The key press only takes effect in the frames that follow it, so both belong together.
  void back() {
    engine::Input::of(device).pressKey(engine::Key::Escape);
    frames();
  }

  engine::Device device;
  PlayerSettingsManager* settings = nullptr;
};

class PlayerSettingsManagerTest : public ::testing::Test {
 protected:
  // Must stay above data, whose initializer reads its path; members are initialized in declaration
  // order. The folder lasts for the whole test, so phones started one after another share their
  // stored settings.
  testsupport::TempDir dir{"brakora-settings"};
  std::filesystem::path data = dir.path() / "phone";
};

TEST_F(PlayerSettingsManagerTest, ThePagesOpenFromTheMainPageAndTheBackKeyStepsBackThenCloses) {
  SettingsPhone phone(data);
  const auto& s = strings::zelvan_strings::of(phone.device);
  auto& town = rooms::zelvanNetworkManager::shared(phone.device);
  EXPECT_EQ(phone.control(s.changeHandlingString), nullptr) << "nothing drawn while closed";

  phone.settings->showSettingsGuiEvent();  // the dashboard's settings button
  phone.frames();
  EXPECT_TRUE(PlayerSettingsManager::shared(phone.device).isSettingOn);
  EXPECT_TRUE(town.iSThereAWindowOnAfullScreenMode);
  for (const std::string* label : {&s.changeHandlingString, &s.settingAdjustQuality, &s.mainPageString})
    ASSERT_TRUE(phone.control(*label) && phone.control(*label)->interactable) << *label;
  // The camera page needs the town's follow camera: without one its button is there, dimmed.
  ASSERT_NE(phone.control(s.cameraString), nullptr);
  EXPECT_FALSE(phone.control(s.cameraString)->interactable);

  // Pairs a caption with a pointer to the flag its page raises, so one loop can check every listed
  // page the same way.
  struct Page {
    const std::string* button;
    bool PlayerSettingsManager::*flag;
  };
  for (const Page p : {Page{&s.changeHandlingString, &PlayerSettingsManager::isAdjusitngSidewaySlip},
                       Page{&s.settingAdjustQuality, &PlayerSettingsManager::isAdjustingQualityAndShadow}}) {
    SCOPED_TRACE(*p.button);
    ASSERT_TRUE(phone.tap(*p.button));
    EXPECT_TRUE(phone.settings->*p.flag);
    EXPECT_NE(phone.control(s.backString), nullptr);
    // The main page's own button stands for that whole page: once it is gone, the sub-page has
    // replaced it.
    EXPECT_EQ(phone.control(s.mainPageString), nullptr) << "one page at a time";
    phone.back();
    EXPECT_FALSE(phone.settings->*p.flag);
    EXPECT_TRUE(PlayerSettingsManager::shared(phone.device).isSettingOn) << "back to the main page";
  }
  ASSERT_TRUE(phone.tap(s.settingAdjustQuality));
  ASSERT_TRUE(phone.tap(s.backString));
  EXPECT_FALSE(phone.settings->isAdjustingQualityAndShadow) << "the back button does what the key does";

  // The window is on its main page here, so this press closes it and also clears the town's
  // full-screen flag.
  phone.back();
  EXPECT_FALSE(PlayerSettingsManager::shared(phone.device).isSettingOn);
  EXPECT_FALSE(town.iSThereAWindowOnAfullScreenMode);
  EXPECT_EQ(phone.control(s.mainPageString), nullptr);
}

// The renderer's level starts at 5, high quality adds 2 and shadows add 1, so the taps below take
// it from 5 to 7 and then to 8.
TEST_F(PlayerSettingsManagerTest, TheQualityPagesButtonsSwitchAndCaptionTheirChoices) {
  SettingsPhone phone(data);
  const auto& s = strings::zelvan_strings::of(phone.device);
  auto& render = engine::RenderSystem::of(phone.device);
  EXPECT_EQ(render.qualityLevel, 5) << "low, no shadows: the defaults";
  phone.settings->showSettingsGuiEvent();
  phone.frames();
  ASSERT_TRUE(phone.tap(s.settingAdjustQuality));
  // The shadow and motion-blur buttons both read "off" at first: the shadow one is drawn first.
  EXPECT_EQ(phone.settings->current_quality_state, s.lowString);
  ASSERT_TRUE(phone.tap(s.lowString));
  EXPECT_EQ(phone.settings->current_quality_state, s.highString);
  EXPECT_EQ(render.qualityLevel, 7);
  // Gathers ids because two buttons share one caption and a tap by caption could not tell them
  // apart. It is called again after each tap, since a switched button changes its caption and
  // drops out.
  const auto offButtons = [&] {
    std::vector<std::string> ids;
    for (const auto& c : phone.gui().controls())
      if (c.label == s.notWorkingString) ids.push_back(c.id);
    return ids;
  };
  ASSERT_EQ(offButtons().size(), 2u);
  ASSERT_TRUE(phone.gui().tapControl(offButtons()[0]));
  phone.frames();
  EXPECT_EQ(phone.settings->SHADOW_QUALITY_STATE, PlayerSettingsManager::SHADOW_ON);
  EXPECT_EQ(phone.settings->current_shadow_quality, s.workingString);
  EXPECT_EQ(render.qualityLevel, 8);
  ASSERT_EQ(offButtons().size(), 1u);
  // The shadow button now reads "on", so the first and only entry left is motion blur.
  ASSERT_TRUE(phone.gui().tapControl(offButtons()[0]));
  phone.frames();
  EXPECT_TRUE(phone.settings->motionBlur);
}

// The inner scope ends the first phone before the second starts on the same folder, so the values
// can reach the second only through storage.
TEST_F(PlayerSettingsManagerTest, EveryChoiceIsStoredAndTheNextRunStartsWithIt) {
  {
    SettingsPhone phone(data);
    phone.settings->setGripFront(0.8f);
    phone.settings->setGripRear(0.3f);
    phone.settings->toggleQuality();
    phone.settings->toggleShadows();
    phone.settings->toggleMotionBlur();
    phone.settings->toggleSound();
    phone.settings->closeSettingsGuiEvent();  // closing the window writes the settings out
  }
  SettingsPhone again(data);
  const auto& grip = driving::HandlingSettings::of(again.device);
  EXPECT_FLOAT_EQ(grip.SideWayFriction_front, 0.8f);
  EXPECT_FLOAT_EQ(grip.SideWayFriction_rear, 0.3f);
  EXPECT_EQ(again.settings->QUALITY_STATE, PlayerSettingsManager::HIGH_QUALITY);
  EXPECT_EQ(again.settings->SHADOW_QUALITY_STATE, PlayerSettingsManager::SHADOW_ON);
  EXPECT_TRUE(again.settings->motionBlur);
  EXPECT_EQ(engine::RenderSystem::of(again.device).qualityLevel, 8);
  EXPECT_EQ(again.settings->SOUND_STATE, PlayerSettingsManager::SOUND_MUTE_STATE);
  // Muting shows in two places: the listener is paused and its volume is zero.
  EXPECT_TRUE(engine::AudioListener::pause(again.device));
  EXPECT_EQ(engine::AudioListener::volume(again.device), 0);
}

TEST_F(PlayerSettingsManagerTest, StoredValuesOutOfRangeOrOfAnotherKindFallBackToTheDefaults) {
  {
    // A bare device without the settings component writes the raw values, so they bypass the
    // component's setters and reach storage unchecked.
    engine::Device device(testsupport::manualOptions(data));
    auto& stored = device.settings();
    stored.setFloat(PlayerSettingsManager::kGripFrontKey, 7);
    stored.setFloat(PlayerSettingsManager::kGripRearKey, std::numeric_limits<float>::quiet_NaN());
    stored.setInt(PlayerSettingsManager::kQualityKey, 5);
    stored.setString(PlayerSettingsManager::kShadowKey, "on");
    stored.setInt(PlayerSettingsManager::kSoundKey, -1);
    stored.save();
  }
  SettingsPhone phone(data);
  const auto& grip = driving::HandlingSettings::of(phone.device);
  // A number beyond the range is held to the nearest end, so 7 becomes kGripMax. NaN has no
  // nearest end and gives the default 0.5, while unknown states and a string under a number's key
  // give the default state.
  EXPECT_FLOAT_EQ(grip.SideWayFriction_front, PlayerSettingsManager::kGripMax) << "held to the slider's end";
  EXPECT_FLOAT_EQ(grip.SideWayFriction_rear, 0.5f);
  EXPECT_EQ(phone.settings->QUALITY_STATE, PlayerSettingsManager::LOW_QUALITY);
  EXPECT_EQ(phone.settings->SHADOW_QUALITY_STATE, PlayerSettingsManager::SHADOW_OFF);
  EXPECT_EQ(phone.settings->SOUND_STATE, PlayerSettingsManager::SOUND_ON_STATE);
  EXPECT_FALSE(engine::AudioListener::pause(phone.device));
}

TEST_F(PlayerSettingsManagerTest, TheGripChosenReachesTheWheelsOfTheCarInASlide) {
  SettingsPhone phone(data);
  // Front and rear get different values, so a mix-up of the axles would show in the last two
  // checks.
  phone.settings->setGripFront(0.9f);
  phone.settings->setGripRear(0.35f);
  driving::buildDrivingGround(phone.device);
  engine::GameObject* carObject = driving::placeCar(phone.device, "MiaMelodic2017_17", {0, 0.05f, 0});
  auto* car = carObject->getComponent<driving::Car_Move>();
  phone.frames(1);
  driving::takeDriverRole(*car);
  phone.frames(50);  // on its springs
  // Fast enough to drift (120 km/h and more): the controller puts the chosen grip on the wheels.
  auto* body = carObject->getComponent<engine::Rigidbody>();
  // The velocity is set anew before every frame so that the car does not slow below the drift
  // speed; 130 km/h divided by 3.6 is about 36.1 m/s.
  for (int i = 0; i < 5; ++i) {
    body->setVelocity(carObject->transform().forward() * (130 / 3.6f));
    phone.frames(1);
  }
  // Stops the test if the car is too slow, as the stiffness checks below only mean something at
  // drift speed.
  ASSERT_GE(car->currentSpeed, 120);
  EXPECT_FLOAT_EQ(car->RR_wheel->sidewaysFriction.stiffness, 0.35f);
  EXPECT_FLOAT_EQ(car->FR_wheel->sidewaysFriction.stiffness, 0.9f);
}

TEST_F(PlayerSettingsManagerTest, TheCameraPageMovesTheFollowCameraAndTheNextSpawnKeepsTheChoice) {
  // Both runs build their own camera with this, so the second starts from the component's defaults
  // and not from the first run's values.
  auto followCamera = [](engine::Device& device) {
    engine::GameObject* eye = device.world().createObject("Main Camera");
    eye->setTag("MainCamera");
    eye->addComponent<engine::Camera>();
    return eye->addComponent<driving::SmoothFollowCSharp>();
  };
  {
    SettingsPhone phone(data);
    const auto& s = strings::zelvan_strings::of(phone.device);
    driving::SmoothFollowCSharp* cam = followCamera(phone.device);
    phone.settings->showSettingsGuiEvent();
    phone.frames();
    ASSERT_TRUE(phone.control(s.cameraString) && phone.control(s.cameraString)->interactable);
    ASSERT_TRUE(phone.tap(s.cameraString));
    EXPECT_TRUE(phone.settings->isAdjustingCameraViewAngle);
    // A preset glide is running (the spawn's): the choice is where it ends.
    cam->lerpCamToPosition(4.5f, 4.2f, 1.6f);
    ASSERT_TRUE(phone.settings->setCameraDistance(6.5f));
    ASSERT_TRUE(phone.settings->setCameraHeight(9));  // beyond the slider's end
    // 200 frames of 0.02 s are 4 s, time for the running glide to reach its new end.
    phone.frames(200);
    EXPECT_FLOAT_EQ(cam->collisionDistance, 6.5f);
    EXPECT_FLOAT_EQ(cam->distance, 6.5f) << "the preferred distance too, so the camera does not grow back past it";
    EXPECT_FLOAT_EQ(cam->height, PlayerSettingsManager::kCameraHeightMax);
    // The first press leaves the camera page, the second closes the window.
    phone.back();
    phone.back();
    phone.device.settings().save();
  }
  SettingsPhone again(data);
  driving::SmoothFollowCSharp* cam = followCamera(again.device);
  EXPECT_FLOAT_EQ(cam->distance, 4.5f) << "nothing applied before the player is in a room";
  // This flag is what lets the stored view through: before it the camera keeps its 4.5, and the
  // frames after it bring 6.5 and the height held to the maximum.
  rooms::zelvanNetworkManager::shared(again.device).playerSpwaned = true;
  again.frames();
  EXPECT_FLOAT_EQ(cam->distance, 6.5f);
  EXPECT_FLOAT_EQ(cam->collisionDistance, 6.5f);
  EXPECT_FLOAT_EQ(cam->height, PlayerSettingsManager::kCameraHeightMax);
}

TEST(PlayerSettingsManagerQuality, EachChoiceSetsTheRenderersSwitches) {
  using P = PlayerSettingsManager;
  struct Case {
    int quality, shadows, level;
    bool sun;
    float drawDistance, particles;
  };
  // Levels run from 5 to 8: 5, plus 2 for high quality, plus 1 for shadows. Even levels also ask
  // for motion blur, so here it is on exactly where the shadows are.
  for (const Case c : {Case{P::HIGH_QUALITY, P::SHADOW_ON, 8, true, 0, 1},
                       {P::HIGH_QUALITY, P::SHADOW_OFF, 7, false, 0, 1},
                       {P::LOW_QUALITY, P::SHADOW_ON, 6, true, P::kLowDrawDistance, P::kLowParticleShare},
                       {P::LOW_QUALITY, P::SHADOW_OFF, 5, false, P::kLowDrawDistance, P::kLowParticleShare}}) {
    SCOPED_TRACE(c.level);
    // A new device per case, so no switch set by an earlier case can satisfy a later one.
    testsupport::DeviceFixture f;
    auto& render = engine::RenderSystem::of(*f.device);
    P::applyQuality(*f.device, c.quality, c.shadows, c.level % 2 == 0);
    EXPECT_EQ(render.qualityLevel, c.level);
    EXPECT_EQ(render.shadows, c.sun);
    EXPECT_EQ(render.drawDistance, c.drawDistance);
    EXPECT_EQ(render.particleShare, c.particles);
    EXPECT_EQ(render.motionBlur, c.level % 2 == 0);
  }
}

// The layout is computed from width and height alone, so no device is needed. On 1280x720 the box
// starts at x 320 and measures 640 by 360.
TEST(PlayerSettingsManagerLayout, TheWindowIsAShareOfTheScreenWhateverItsShape) {
  struct Case {
    int w, h;
  };
  for (const Case c : {Case{1280, 720}, {1024, 768}, {2400, 1080}, {640, 480}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const auto l = PlayerSettingsManager::layoutFor(c.w, c.h);
    const auto W = static_cast<float>(c.w), H = static_cast<float>(c.h);
    EXPECT_FLOAT_EQ(l.box.x, W / 4);
    EXPECT_FLOAT_EQ(l.box.width, W / 2);
    EXPECT_FLOAT_EQ(l.box.height, H / 2);
    // Every control lies inside the window's box.
    for (const engine::Rect& r : {l.cameraButton, l.handlingButton, l.qualityButton, l.mainMenuButton, l.topLabel,
                                  l.firstSlider, l.secondSlider, l.backButton, l.soundToggle, l.qualityToggle,
                                  l.shadowToggle, l.motionBlurToggle, l.closeButton}) {
      EXPECT_GE(r.x, l.box.x);
      // One pixel of slack is allowed on the right and bottom edges for rounding; the left and top
      // edges get none.
      EXPECT_LE(r.x + r.width, l.box.x + l.box.width + 1);
      EXPECT_GE(r.y, l.box.y);
      EXPECT_LE(r.y + r.height, l.box.y + l.box.height + 1);
    }
    // Whole-number division: a height of 720 gives sizes 24 and 16, and 768 gives 25 and 17 with
    // the remainder dropped.
    EXPECT_EQ(l.labelFontSize, c.h / 30);
    EXPECT_EQ(l.buttonFontSize, c.h / 45);
  }
}

}  // namespace
