#pragma once
// The local player's account as play sees it: the record that earns coins while sliding and
// keeps the best drift and the equipped products, and the gameplay sync. The account driver
// (account::UserInformationManager) is it when the device has one. A device without one either
// has a stand-in installed (the town's test phones: their record and their sync counter) or
// keeps a record of its own (the flat driving ground), and a sync asked for there is logged and
// counted, never pretended.
#include "account/UserInformation.h"
#include "engine/core/Link.h"

namespace driving {

// A stand-in for the account driver on a device without one.
class PlayerAccount : public engine::Link<PlayerAccount> {
 public:
  virtual account::UserInformation& userInformation() = 0;
  virtual void syncWhileInGameplay(bool forceSync) = 0;
};

// The local player's record: the account driver's, else the stand-in's, else the device's own.
account::UserInformation& playerRecord(engine::Device& device);
// One coin into the record (coin and coinSession each by 1).
void earnCoin(engine::Device& device);
// Asks the account driver (or its stand-in) for a gameplay sync (syncWhileInGameplay).
void syncWhileInGameplay(engine::Device& device, bool forceSync);
// The gameplay syncs asked for while there was neither to send them.
int unservedSyncRequests(engine::Device& device);

}  // namespace driving
