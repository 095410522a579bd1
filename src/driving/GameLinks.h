#pragma once
// What the driving code needs from parts of the game that live elsewhere, gathered in one place
// so the car runs in a test scene today and the owners connect their side here:
//   - the player record and the account driver: coins earned while sliding, the best drift,
//     the equipped products, the gameplay sync request;
//   - the room manager's process-wide flags (the local player is spawned, a full-screen window
//     is open) and whether the town root is active;
//   - the handling settings of the settings window;
//   - the local avatar (its state and movement flags), which the driving controls read and set.
// Each is one device-wide value with a plain default. Nothing here pretends to reach a server:
// until an account driver is attached, coins and sync requests stay on the device and are logged.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace engine {
class Component;
class Device;
}  // namespace engine

namespace driving {

// The local player's avatar as the driving controls see it (the avatar controller implements it).
class LocalAvatar {
 public:
  enum State { OnFoot = 0, Driving = 1, Passenger = 2, Relaxing = 3, Transition = 4 };
  virtual ~LocalAvatar() = default;
  virtual int avatarState() const = 0;
  // Clears the three movement flags and sets the one given.
  virtual void setMovement(bool idle, bool walking, bool running) = 0;
  virtual void setAnimatorSpeed(int speed) = 0;  ///< the animator's integer "speed"
};

struct GameLinks {
  // ---- the player record (account) ----
  // Until the account driver is linked these stand in for the record's fields.
  int32_t coin = 0;             ///< coins earned by drifting on this device
  int32_t coinSession = 0;      ///< the unsynced part of them
  int32_t driftMax = 0;         ///< best drift the record holds
  int32_t driftMaxSession = 0;  ///< unsynced raise of the best drift
  std::vector<std::string> equippedProducts;  ///< product ids, in the record's order
  int syncRequests = 0;         ///< gameplay syncs asked for and not served
  // The account side: when set, these replace the stand-ins above.
  std::function<void()> onCoinEarned;              ///< coin += 1 and coinSession += 1 on the record
  std::function<void(bool force)> onSyncRequested;  ///< UserInformationManager.syncWhileInGameplay

  // ---- the room manager and the scene roots ----
  bool playerSpwaned = false;                    ///< the local player is in the room
  bool iSThereAWindowOnAfullScreenMode = false;  ///< settings, a buy pop-up...
  bool townRootActive = true;                    ///< the town root is the active root

  // ---- the handling settings (the settings window's sliders, 0.25 to 1) ----
  float SideWayFriction_front = 0.5f;  ///< sideways stiffness of the front pair while drifting
  float SideWayFriction_rear = 0.5f;   ///< and of the rear pair

  // ---- the local avatar ----
  engine::Ref<engine::Component> localAvatar;  ///< a component that is also a LocalAvatar
  LocalAvatar* avatar() const;

  static GameLinks& of(engine::Device& device);
};

// One coin into the player record (coin and coinSession each by 1).
void earnCoin(engine::Device& device);
// Asks the account driver for a gameplay sync (syncWhileInGameplay).
void syncWhileInGameplay(engine::Device& device, bool forceSync);

}  // namespace driving
