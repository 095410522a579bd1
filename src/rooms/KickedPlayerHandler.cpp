/*
 * Shows a stored kick notice when the object is enabled, then uses it up.
 */
#include "rooms/KickedPlayerHandler.h"

#include <spdlog/spdlog.h>

#include "engine/core/Device.h"
#include "engine/core/Settings.h"
#include "rooms/ZelvanPlayerList.h"
#include "screens/popUpManager.h"

namespace rooms {

void KickedPlayerHandler::onEnable() {
  engine::Settings& settings = device().settings();
  if (!settings.hasKey(ZelvanPlayerList::kKickerKey)) return;
  const std::string kicker = settings.getString(ZelvanPlayerList::kKickerKey);
  if (screens::popUpManager* popUps = screens::popUpManager::instance(device())) popUps->enableKickedOutPopUp(kicker);
  log().info("Kicked-out notice: {}", kicker);
  // The key goes even without a pop-up manager, and saving at once keeps a restart from repeating
  // the notice.
  settings.deleteKey(ZelvanPlayerList::kKickerKey);
  settings.save();
}

}  // namespace rooms
