/*
 * Routes the player's record and gameplay syncs to the account driver, else to an installed
 * PlayerAccount, else to a record held in the device's globals. Coins follow the same choice,
 * because earnCoin goes through playerRecord.
 */
#include "driving/PlayerAccount.h"

#include <spdlog/spdlog.h>

#include "account/UserInformationManager.h"
#include "engine/core/Device.h"

namespace driving {

namespace {
// The record of a device with neither an account driver nor a stand-in.
struct OwnRecord {
  account::UserInformation record;
  int unservedSyncRequests = 0;
};
}  // namespace

account::UserInformation& playerRecord(engine::Device& device) {
  if (auto* driver = account::UserInformationManager::instance(device))
    if (driver->userInformation) return *driver->userInformation;
  if (PlayerAccount* standIn = PlayerAccount::of(device)) return standIn->userInformation();
  return device.global<OwnRecord>().record;
}

void earnCoin(engine::Device& device) { playerRecord(device).addCoin(1); }

void syncWhileInGameplay(engine::Device& device, bool forceSync) {
  if (auto* driver = account::UserInformationManager::instance(device)) {
    driver->syncWhileInGameplay(forceSync);
    return;
  }
  if (PlayerAccount* standIn = PlayerAccount::of(device)) {
    standIn->syncWhileInGameplay(forceSync);
    return;
  }
  ++device.global<OwnRecord>().unservedSyncRequests;
  device.log().info("Gameplay sync asked for (force {}), but there is no account driver: nothing was sent",
                    forceSync);
}

int unservedSyncRequests(engine::Device& device) { return device.global<OwnRecord>().unservedSyncRequests; }

}  // namespace driving
