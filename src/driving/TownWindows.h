#pragma once
// What the cameras read of the town's windows that cover the play: the map, the settings window,
// the player list, the open chat window and the clothes shop. The assembly (scenes) installs it; with none installed no
// window is open.
#include "engine/core/Link.h"

namespace engine {
class Device;
class GameObject;
}  // namespace engine

namespace driving {

class TownWindows : public engine::Link<TownWindows> {
 public:
  virtual bool isMapOn() const = 0;             ///< the town map is shown
  virtual bool isSettingOn() const = 0;         ///< the settings window is open
  virtual bool isWindowVisible() const = 0;     ///< the player list is open
  virtual bool isChatOpen() const = 0;          ///< the chat window is open (its lines and field)
  virtual bool enteredClothesShop() const = 0;  ///< the avatar is in the clothes shop

  // The installed answers, false without an installation.
  static bool mapOn(engine::Device& device);
  static bool settingOn(engine::Device& device);
  static bool playerListVisible(engine::Device& device);
  static bool chatOpen(engine::Device& device);
  static bool inClothesShop(engine::Device& device);
};

// The object of the local player's avatar (LocalAvatar), or null.
engine::GameObject* localAvatarObject(engine::Device& device);

}  // namespace driving
