/*
 * Gives the rooms code its view of the account state by forwarding each call to the
 * UserInformationManager of the device. The link keeps no copy of that state, so each call looks
 * the manager up again. Calls through instance() allow for a missing manager or missing data and
 * fall back to an empty, null, false or zero result, while those through shared() use the returned
 * reference directly.
 */
#include "rooms/AccountDriverLink.h"

#include "account/UserInformationManager.h"
#include "engine/core/Device.h"

namespace rooms {

using account::UserInformationManager;

int32_t AccountDriverLink::gameMode() const { return UserInformationManager::shared(device_).gameMode; }

void AccountDriverLink::setGameMode(int32_t mode) { UserInformationManager::shared(device_).gameMode = mode; }

std::string AccountDriverLink::userName() const {
  auto* driver = UserInformationManager::instance(device_);
  return driver && driver->userInformation ? driver->userInformation->userName : std::string();
}

// Points at the manager's own list, so changes made through it are changes to the account state.
// Callers must test for null and should fetch the pointer again instead of keeping it, since it is
// tied to the current userInformation. boughtProducts() works the same way.
std::vector<AccountLink::ProductPtr>* AccountDriverLink::equipedProducts() {
  auto* driver = UserInformationManager::instance(device_);
  return driver && driver->userInformation ? &driver->userInformation->equipedProducts : nullptr;
}

std::vector<AccountLink::ProductPtr>* AccountDriverLink::boughtProducts() {
  auto* driver = UserInformationManager::instance(device_);
  return driver && driver->userInformation ? &driver->userInformation->boughtProducts : nullptr;
}

// False also covers the time before the global game data is there, so it does not prove that the
// server sent false.
bool AccountDriverLink::kickStatus() const {
  auto* driver = UserInformationManager::instance(device_);
  return driver && driver->globalGameDataReceivedFromServer && driver->globalGameDataReceivedFromServer->kickStatus;
}

// A result of 0 can mean that no limit is known yet, so callers should not take it for a real room
// size.
int32_t AccountDriverLink::maxNumOfPlayerInRoom() const {
  auto* driver = UserInformationManager::instance(device_);
  return driver && driver->globalGameDataReceivedFromServer ? driver->globalGameDataReceivedFromServer->maxNumOfPlayerInRoom
                                                            : 0;
}

std::string& AccountDriverLink::defaultNumberOfPlayers() {
  return UserInformationManager::shared(device_).defaultNumberOfPlayers;
}

// Both conditions are needed: a player who is authenticated but whose connection is not in the
// connected state does not count.
bool AccountDriverLink::authorised() const {
  auto* driver = UserInformationManager::instance(device_);
  return driver && driver->authenticationStatus() == account::AuthStatus::Authenticated &&
         driver->connectionState() == account::ConnectionState::connected;
}

void AccountDriverLink::syncWhileInGameplay(bool forceSync) {
  if (auto* driver = UserInformationManager::instance(device_)) driver->syncWhileInGameplay(forceSync);
}

// Without a manager, done is called at once, before this returns, with an empty ticket, so the
// caller is not left waiting. Callers must therefore be ready for done to run inside this call.
void AccountDriverLink::requestRoomTicket(std::function<void(const std::string& ticket)> done) {
  if (auto* driver = UserInformationManager::instance(device_)) driver->requestRoomTicket(std::move(done));
  else done({});
}

void AccountDriverLink::connectionToServerWasLost() {
  if (auto* driver = UserInformationManager::instance(device_)) driver->connectionToServerWasLost();
}

}  // namespace rooms
