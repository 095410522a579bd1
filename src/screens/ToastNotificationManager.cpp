/*
 * Keeps one notice's text, its countdown and the flag that says it is showing. The flag lives in
 * the device's shared state, so it can be read without a manager; showing a notice sets it, and
 * the fixed step clears it.
 */
#include "screens/ToastNotificationManager.h"

#include "engine/core/Device.h"
#include "engine/gui/Text.h"

namespace screens {

void ToastNotificationManager::awake() { engine::Instance<ToastNotificationManager>::claim(this); }

ToastNotificationManager* ToastNotificationManager::instance(engine::Device& device) {
  return engine::Instance<ToastNotificationManager>::get(device);
}

bool ToastNotificationManager::startToastFadeIn(engine::Device& device) {
  return device.global<Shared>().startToastFadeIn;
}

void ToastNotificationManager::showToastMassege(const std::string& msgText) {
  // Without a text box neither the flag nor the timer changes.
  engine::Text* box = toastMesg.get();
  if (!box) return;
  box->text = msgText;
  device().global<Shared>().startToastFadeIn = true;
  timer = kShowSeconds;
}

void ToastNotificationManager::showToastMassege(engine::Device& device, const std::string& msgText) {
  if (auto* m = instance(device)) m->showToastMassege(msgText);
}

void ToastNotificationManager::fixedUpdate() {
  // The flag falls in the first step that finds the timer already used up, one step after the
  // countdown ends.
  if (timer > 0) timer -= device().time().fixedDeltaTime();
  else device().global<Shared>().startToastFadeIn = false;
}

}  // namespace screens
