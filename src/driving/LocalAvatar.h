#pragma once
// The local player's avatar as the driving controls see it: its state and its movement flags,
// which the joystick sets and the car's shake reads. The avatar controller implements it and
// installs itself on the device (LocalAvatar::install(device, *this)); with none installed the
// controls move no avatar.
#include <cstdint>

#include "engine/core/Link.h"

namespace driving {

class LocalAvatar : public engine::Link<LocalAvatar> {
 public:
  enum State { OnFoot = 0, Driving = 1, Passenger = 2, Relaxing = 3, Transition = 4 };
  // The animator's hashes of the avatar's three resting tags ("sitting_idle_1", "sitting_idle_2",
  // "Male_Sitting_Pose"), which the first-person camera reads the eye height by.
  static constexpr int32_t kSittingIdleOneTag = 31223467;
  static constexpr int32_t kSittingIdleTwoTag = -1730855151;
  static constexpr int32_t kMaleSittingPoseTag = 137594045;
  virtual int avatarState() const = 0;
  // Clears the three movement flags and sets the one given.
  virtual void setMovement(bool idle, bool walking, bool running) = 0;
  virtual void setAnimatorSpeed(int speed) = 0;  ///< the animator's integer "speed"
};

}  // namespace driving
