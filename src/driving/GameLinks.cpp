#include "driving/GameLinks.h"

#include <spdlog/spdlog.h>

#include "engine/core/Component.h"
#include "engine/core/Device.h"

namespace driving {

LocalAvatar* GameLinks::avatar() const { return dynamic_cast<LocalAvatar*>(localAvatar.get()); }

GameLinks& GameLinks::of(engine::Device& device) { return device.global<GameLinks>(); }

void earnCoin(engine::Device& device) {
  GameLinks& links = GameLinks::of(device);
  if (links.onCoinEarned) {
    links.onCoinEarned();
    return;
  }
  if (links.coin == 0)
    device.log().info("Drift coins are kept on this device: no player record is linked to receive them");
  ++links.coin;
  ++links.coinSession;
  device.log().debug("Drift coin earned ({} on this device)", links.coin);
}

void syncWhileInGameplay(engine::Device& device, bool forceSync) {
  GameLinks& links = GameLinks::of(device);
  if (links.onSyncRequested) {
    links.onSyncRequested(forceSync);
    return;
  }
  ++links.syncRequests;
  device.log().info("Gameplay sync asked for (force {}), but no account driver is linked: nothing was sent",
                    forceSync);
}

}  // namespace driving
