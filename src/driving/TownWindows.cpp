/*
 * Forwards each question to the installed windows, looked up on every call, and tests for null
 * before the virtual call.
 */
#include "driving/TownWindows.h"

#include "driving/LocalAvatar.h"
#include "engine/core/GameObject.h"

namespace driving {

bool TownWindows::mapOn(engine::Device& d) {
  const TownWindows* w = of(d);
  return w && w->isMapOn();
}
bool TownWindows::settingOn(engine::Device& d) {
  const TownWindows* w = of(d);
  return w && w->isSettingOn();
}
bool TownWindows::playerListVisible(engine::Device& d) {
  const TownWindows* w = of(d);
  return w && w->isWindowVisible();
}
bool TownWindows::chatOpen(engine::Device& d) {
  const TownWindows* w = of(d);
  return w && w->isChatOpen();
}
bool TownWindows::inClothesShop(engine::Device& d) {
  const TownWindows* w = of(d);
  return w && w->enteredClothesShop();
}

engine::GameObject* localAvatarObject(engine::Device& device) {
  // dynamic_cast gives null for a null avatar as well as for one that is not a component, so one
  // test covers both.
  auto* avatar = dynamic_cast<engine::Component*>(LocalAvatar::of(device));
  return avatar ? &avatar->gameObject() : nullptr;
}

}  // namespace driving
