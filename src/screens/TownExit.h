#pragma once
// The way from the town back to the landing menu, which the account driver and the room manager
// take when the town is lost. The settings manager implements it (moveToLandingScene: sound on,
// settings saved, the room left, the window closed, the menu root shown); with none installed
// each caller switches the roots itself.
#include "engine/core/Link.h"

namespace screens {

class TownExit : public engine::Link<TownExit> {
 public:
  // Leaves the room as the player's request (true) or as a failure (false).
  virtual void moveToLandingScene(bool goToMainSceneTriggeredByPlayer) = 0;
};

}  // namespace screens
