#pragma once
// The town's settings manager. Of its window (grip, camera, quality and sound pages) this holds
// what the rest of the town reads now: whether the window is open, the sound state, the cars'
// sideways grip (at its defaults), and the way back to the landing menu, moveToLandingScene, which
// the account link and the room manager also take when the town is lost (it is the device's
// screens::TownExit while it exists).
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/render/Signal.h"
#include "screens/TownExit.h"

namespace scenes {

class PlayerSettingsManager : public engine::Component, public screens::TownExit {
  ENGINE_COMPONENT(PlayerSettingsManager)
 public:
  static constexpr int SOUND_ON_STATE = 0;
  static constexpr int SOUND_MUTE_STATE = 1;

  // Process-wide settings, one set per device. The cars' sideways grip the window sets is
  // driving::HandlingSettings.
  struct Shared {
    bool isSettingOn = false;  ///< the settings window is open
  };
  static Shared& shared(engine::Device& device);
  static PlayerSettingsManager* instance(engine::Device& device);

  int SOUND_STATE = SOUND_ON_STATE;

  // Back to the main menu: sound on, stored settings saved, the room left as the player's request
  // (true) or as a failure (false), the window closed, the menu root shown.
  void moveToLandingScene(bool goToMainSceneTriggeredByPlayer) override;

  void awake() override;
  void start() override;
  void onDestroy() override;

 private:
  engine::Signal<>::Id closeListener_ = 0;
};

}  // namespace scenes
