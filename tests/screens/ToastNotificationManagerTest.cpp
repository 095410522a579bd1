// Toasts: a notice shows for 4 s of physics steps, and a new one replaces the text and starts
// its own 4 s.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/gui/Text.h"
#include "scenes/MainScene.h"
#include "screens/ToastNotificationManager.h"
#include "support/DeviceFixture.h"

namespace {

// Drives the toast manager taken from a device with the town and the managers built, on 0.02 s
// steps, and reads the shown flag after each stretch of time. The calls build on one another, so
// their order matters.
TEST(ToastNotificationManagerTest, ANewToastReplacesTheTextAndRestartsItsTime) {
  testsupport::DeviceFixture f;
  scenes::MainScene::buildTownRoot(*f.device)->setActive(true);
  scenes::MainScene::buildManagers(*f.device)->setActive(true);
  auto* toast = screens::ToastNotificationManager::instance(*f.device);
  ASSERT_TRUE(toast && toast->toastMesg);
  auto steps = [&](float seconds) { f.device->run(seconds, 0.02f); };
  toast->showToastMassege("Get in the car first");
  EXPECT_TRUE(screens::ToastNotificationManager::startToastFadeIn(*f.device));
  steps(1);
  toast->showToastMassege("The owner left");
  EXPECT_EQ(toast->toastMesg->text, "The owner left");
  // By now 4.9 s have passed since the first toast but only 3.9 s since the second, so a timer
  // left running from the first would already have cleared the flag.
  steps(3.9f);
  EXPECT_TRUE(screens::ToastNotificationManager::startToastFadeIn(*f.device)) << "4 s from the second toast";
  steps(0.2f);
  EXPECT_FALSE(screens::ToastNotificationManager::startToastFadeIn(*f.device));

  // The flag is down at this point, so the check shows that a toast without a text object does not
  // raise it.
  toast->toastMesg = nullptr;
  toast->showToastMassege("nowhere to show it");
  EXPECT_FALSE(screens::ToastNotificationManager::startToastFadeIn(*f.device));
}

}  // namespace
