#include "driving/GameLinks.h"

#include <spdlog/spdlog.h>

#include "account/UserInformationManager.h"
#include "engine/core/Component.h"
#include "engine/core/Device.h"
#include "screens/CrossRoadsSceneHolder.h"
#include "screens/GameHooks.h"

namespace driving {

// The reference is held as a Component, so this casts across to the interface; a component that
// does not implement it gives null.
LocalAvatar* GameLinks::avatar() const { return dynamic_cast<LocalAvatar*>(localAvatar.get()); }

GameLinks& GameLinks::of(engine::Device& device) { return device.global<GameLinks>(); }

account::UserInformation& playerRecord(engine::Device& device) {
  // A driver without a record yet is passed over here, though syncWhileInGameplay still goes to
  // it. The chosen record can therefore change between calls.
  if (auto* driver = account::UserInformationManager::instance(device))
    if (driver->userInformation) return *driver->userInformation;
  GameLinks& links = GameLinks::of(device);
  return links.standInRecord ? *links.standInRecord : links.ownRecord;
}

void earnCoin(engine::Device& device) { playerRecord(device).addCoin(1); }

void syncWhileInGameplay(engine::Device& device, bool forceSync) {
  if (auto* driver = account::UserInformationManager::instance(device)) {
    driver->syncWhileInGameplay(forceSync);
    return;
  }
  if (GameLinks& links = GameLinks::of(device); links.standInSync) {
    links.standInSync(forceSync);
    return;
  }
  ++GameLinks::of(device).unservedSyncRequests;
  device.log().info("Gameplay sync asked for (force {}), but there is no account driver: nothing was sent",
                    forceSync);
}

bool playerSpwaned(engine::Device& device) { return ui::GameHooks::ask(ui::GameHooks::of(device).playerSpwaned); }

bool iSThereAWindowOnAfullScreenMode(engine::Device& device) {
  return ui::GameHooks::ask(ui::GameHooks::of(device).iSThereAWindowOnAfullScreenMode);
}

bool townRootActive(engine::Device& device) {
  // The holder is checked first, so active() is asked only when one exists.
  return !ui::CrossRoadsSceneHolder::GameObjectInstance(device) || ui::CrossRoadsSceneHolder::active(device);
}

}  // namespace driving
