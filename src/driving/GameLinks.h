#pragma once
// What the driving code needs from other parts of the game, in one place:
//   - the player record and the account driver (account::UserInformationManager): coins earned
//     while sliding, the best drift, the equipped products, the gameplay sync. A device without
//     an account driver either has a stand-in for it (the town's test phones: their record and
//     sync counter) or keeps a record of its own here (the flat driving ground), and a sync asked
//     for there is logged and counted, never pretended;
//   - the room manager's process-wide flags (the local player is spawned, a full-screen window is
//     open), read through ui::GameHooks, and whether the town root is active;
//   - the handling settings of the settings window;
//   - the local avatar (its state and movement flags), which the driving controls read and set;
//   - the windows of other parts that the cameras give way to (the map, the settings window, the
//     player list, the clothes shop).
#include <cstdint>
#include <functional>
#include <memory>

#include "account/UserInformation.h"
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
  // The animator's hashes of the avatar's three resting tags ("sitting_idle_1", "sitting_idle_2",
  // "Male_Sitting_Pose"), which the first-person camera reads the eye height by.
  static constexpr int32_t kSittingIdleOneTag = 31223467;
  static constexpr int32_t kSittingIdleTwoTag = -1730855151;
  static constexpr int32_t kMaleSittingPoseTag = 137594045;
  virtual ~LocalAvatar() = default;
  virtual int avatarState() const = 0;
  // Clears the three movement flags and sets the one given.
  virtual void setMovement(bool idle, bool walking, bool running) = 0;
  virtual void setAnimatorSpeed(int speed) = 0;  ///< the animator's integer "speed"
};

struct GameLinks {
  // The record of a device without an account driver.
  account::UserInformation ownRecord;
  int unservedSyncRequests = 0;  ///< gameplay syncs asked for with no account driver to send them
  // A stand-in for the account driver on a device without one: play earns into its record and
  // the gameplay syncs go to it. The account driver, when there is one, comes first.
  std::shared_ptr<account::UserInformation> standInRecord;
  std::function<void(bool forceSync)> standInSync;

  // The handling settings (the settings window's sliders, 0.25 to 1).
  float SideWayFriction_front = 0.5f;  ///< sideways stiffness of the front pair while drifting
  float SideWayFriction_rear = 0.5f;   ///< and of the rear pair

  // The local avatar: a component that is also a LocalAvatar.
  engine::Ref<engine::Component> localAvatar;
  LocalAvatar* avatar() const;

  // What the cameras read of the windows of later parts, set by those parts; a window that is not
  // there is not open.
  std::function<bool()> isMapOn;             ///< the town map is shown
  std::function<bool()> isSettingOn;         ///< the settings window is open
  std::function<bool()> isWindowVisible;     ///< the player list is open
  std::function<bool()> enteredClothesShop;  ///< the avatar is in the clothes shop

  static GameLinks& of(engine::Device& device);
};

// The local player's record: the account driver's, else the stand-in's, else the device's own.
account::UserInformation& playerRecord(engine::Device& device);
// One coin into the record (coin and coinSession each by 1).
void earnCoin(engine::Device& device);
// Asks the account driver (or its stand-in) for a gameplay sync (syncWhileInGameplay).
void syncWhileInGameplay(engine::Device& device, bool forceSync);

// The room manager's flags (false while there is no room manager to say otherwise).
bool playerSpwaned(engine::Device& device);
bool iSThereAWindowOnAfullScreenMode(engine::Device& device);
// The town root is the active root; a scene without one (the flat ground) counts as the town.
bool townRootActive(engine::Device& device);

}  // namespace driving
