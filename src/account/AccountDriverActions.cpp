/*
 * Forwards each account action to its component, looked up for device_ at every call, so no
 * pointer is kept that could go stale.
 */
#include "account/AccountDriverActions.h"

#include "account/SavePlayerData.h"
#include "account/UserInformationManager.h"

namespace account {

void AccountDriverActions::restartGameLifeCycle() {
  if (UserInformationManager* driver = UserInformationManager::instance(device_)) driver->restartGameLifeCycle();
}

void AccountDriverActions::signOutPlayer() {
  if (SavePlayerData* link = SavePlayerData::instance(device_)) link->signOutPlayer();
}

// Sets a flag held per device, so it needs no SavePlayerData instance.
void AccountDriverActions::askedToStaySignedOut() { SavePlayerData::playerAskedToSignOutOfGooglePlay(device_) = true; }

void AccountDriverActions::keepLocalUsername() {
  if (UserInformationManager* driver = UserInformationManager::instance(device_)) driver->keepLocalUsername();
}

}  // namespace account
