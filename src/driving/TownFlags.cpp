/*
 * Looks up the town's state anew on each call and keeps nothing, so an answer is as current as
 * that state. A missing state reads as false, while a missing town root reads as true.
 */
#include "driving/TownFlags.h"

#include "engine/core/Device.h"
#include "screens/CrossRoadsSceneHolder.h"
#include "screens/TownState.h"

namespace driving {

bool playerSpwaned(engine::Device& device) {
  const screens::TownState* town = screens::TownState::of(device);
  return town && town->playerSpwaned();
}

bool iSThereAWindowOnAfullScreenMode(engine::Device& device) {
  const screens::TownState* town = screens::TownState::of(device);
  return town && town->iSThereAWindowOnAfullScreenMode();
}

bool townRootActive(engine::Device& device) {
  return !screens::CrossRoadsSceneHolder::GameObjectInstance(device) || screens::CrossRoadsSceneHolder::active(device);
}

}  // namespace driving
