/*
 * Decides when a loading wait ends: at once when the client is idle, otherwise once the busy steps
 * added to the caller's timer reach the cap.
 */
#include "shop/SyncWait.h"

#include "account/UserInformationManager.h"

namespace shop {

bool SyncWait::clientBusy(engine::Device& device) {
  const auto* driver = account::UserInformationManager::instance(device);
  return driver && driver->currentRequest() != account::Request::None;
}

bool SyncWait::over(engine::Device& device, float& timer, float stepSeconds) {
  if (!clientBusy(device)) return true;
  timer += stepSeconds;
  return timer >= kCapSeconds;
}

}  // namespace shop
