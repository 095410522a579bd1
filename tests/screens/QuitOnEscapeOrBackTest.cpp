// The back key and the quit confirmation on a headless device, through the key and the taps a
// player makes: on the landing menu the key asks whether to quit, the key again or "no" puts the
// question away, "yes" quits; an open window takes the key first, and in the town (the menu root
// off) nothing asks.
#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/GuiSystem.h"
#include "engine/gui/Text.h"
#include "engine/input/Input.h"
#include "screens/LandingSceneHolder.h"
#include "screens/QuitOnEscapeOrBack.h"
#include "strings/zelvan_strings.h"
#include "strings/zelvan_strings_loader.h"
#include "support/DeviceFixture.h"

namespace {

using screens::QuitOnEscapeOrBack;

class QuitOnEscapeOrBackTest : public ::testing::Test, public testsupport::DeviceFixture {
 protected:
  QuitOnEscapeOrBackTest() {
    engine::Input::of(*device);
    engine::GuiSystem::of(*device);
    strings::zelvan_strings_loader::load(*device);
    landing = world().createObject("Landing");
    landing->addComponent<screens::LandingSceneHolder>();
    QuitOnEscapeOrBack::build(*device)->setActive(true);
    quit = QuitOnEscapeOrBack::instance(*device);
    frames(2);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) device->step(1.0f / 60);
  }
  void back() {
    engine::Input::of(*device).pressKey(engine::Key::Escape);
    frames(30);  // the key, then the fade
  }
  bool tap(const char* button) {
    engine::GuiSystem& gui = engine::GuiSystem::of(*device);
    const engine::GuiControl* control = gui.findControlAt(button);
    if (!control || !gui.tapControl(control->id)) return false;
    frames(30);
    return true;
  }
  bool asking() const { return quit->quitConfirmationVisible && quit->quitConfirmation->alpha == 1; }

  engine::GameObject* landing = nullptr;
  QuitOnEscapeOrBack* quit = nullptr;
};

TEST_F(QuitOnEscapeOrBackTest, OnTheMenuTheBackKeyAsksAndTheKeyAgainOrNoPutsTheQuestionAway) {
  const auto& s = strings::zelvan_strings::of(*device);
  EXPECT_FALSE(tap("quitConfirmation/Card/yesButton")) << "no question, nothing to tap";

  back();
  ASSERT_TRUE(asking());
  EXPECT_EQ(quit->quitQuestionText->text, s.quitGameQuestionString);
  EXPECT_EQ(quit->quitYesText->text, s.yesString);
  EXPECT_EQ(quit->quitNoText->text, s.noString);
  back();
  EXPECT_FALSE(quit->quitConfirmationVisible) << "the key again puts it away";
  EXPECT_EQ(quit->quitConfirmation->alpha, 0);
  EXPECT_FALSE(tap("quitConfirmation/Card/noButton")) << "a hidden question takes no touches";

  back();
  ASSERT_TRUE(asking()) << "and asks again";
  ASSERT_TRUE(tap("quitConfirmation/Card/noButton"));
  EXPECT_FALSE(quit->quitConfirmationVisible);
  EXPECT_FALSE(device->quitRequested()) << "neither the key nor \"no\" quits";
}

TEST_F(QuitOnEscapeOrBackTest, YesQuitsTheGame) {
  engine::LogCapture log(device->log());
  back();
  ASSERT_TRUE(asking());
  ASSERT_TRUE(tap("quitConfirmation/Card/yesButton"));
  EXPECT_TRUE(device->quitRequested());
  EXPECT_TRUE(log.contains("Quit: the player left the game"));
}

TEST_F(QuitOnEscapeOrBackTest, AnOpenWindowTakesTheKeyFirstAndTheTownNeverAsks) {
  bool windowOpen = true;
  int windowSteps = 0;
  const size_t id = QuitOnEscapeOrBack::addBackHandler(*device, [&] {
    if (!windowOpen) return false;
    ++windowSteps;
    windowOpen = false;  // the window closes on the key
    return true;
  });
  back();
  EXPECT_EQ(windowSteps, 1);
  EXPECT_FALSE(quit->quitConfirmationVisible) << "the window took the key";
  back();
  EXPECT_TRUE(asking()) << "with the window closed, the menu asks";
  back();
  QuitOnEscapeOrBack::removeBackHandler(*device, id);

  landing->setActive(false);  // the town is on
  back();
  EXPECT_FALSE(quit->quitConfirmationVisible);
  EXPECT_FALSE(QuitOnEscapeOrBack::back(*device)) << "nothing took the key";
  EXPECT_FALSE(device->quitRequested());
}

}  // namespace
