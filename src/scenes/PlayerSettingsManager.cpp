#include "scenes/PlayerSettingsManager.h"

#include "driving/HandlingSettings.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Device.h"
#include "rooms/zelvanNetworkManager.h"

namespace scenes {

PlayerSettingsManager::Shared& PlayerSettingsManager::shared(engine::Device& device) { return device.global<Shared>(); }

PlayerSettingsManager* PlayerSettingsManager::instance(engine::Device& device) {
  return engine::Instance<PlayerSettingsManager>::get(device);
}

void PlayerSettingsManager::awake() {
  if (!engine::Instance<PlayerSettingsManager>::claim(this)) return;
  auto& town = rooms::zelvanNetworkManager::shared(device());
  screens::TownExit::install(device(), *this);
  // The room's reset closes the window with every other one.
  engine::Device* device = &this->device();
  closeListener_ = town.closeWindows.addListener([device] { shared(*device).isSettingOn = false; });
}

void PlayerSettingsManager::start() {
  auto& grip = driving::HandlingSettings::of(device());
  grip.SideWayFriction_front = grip.SideWayFriction_rear = 0.5f;
  const bool muted = engine::AudioListener::pause(device()) && engine::AudioListener::volume(device()) == 0;
  SOUND_STATE = muted ? SOUND_MUTE_STATE : SOUND_ON_STATE;
}

void PlayerSettingsManager::onDestroy() {
  if (!engine::Instance<PlayerSettingsManager>::holds(device(), this)) return;
  screens::TownExit::remove(device(), this);
  rooms::zelvanNetworkManager::shared(device()).closeWindows.removeListener(closeListener_);
}

void PlayerSettingsManager::moveToLandingScene(bool goToMainSceneTriggeredByPlayer) {
  // The toggle shows the sound on; the listener keeps its pause and volume as they are.
  SOUND_STATE = SOUND_ON_STATE;
  device().settings().save();
  // The shop's open flag is cleared here as well once the town has its shop.
  rooms::zelvanNetworkManager::leaveRoomForLandingScene(device(), goToMainSceneTriggeredByPlayer);
  shared(device()).isSettingOn = false;
}

}  // namespace scenes
