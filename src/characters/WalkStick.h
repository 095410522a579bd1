#pragma once
// A finger on the walking joystick, as a bot holds it: it pushes the stick through injected
// touches on the joystick's base (the path a player's finger takes) and steers the local avatar
// towards a waypoint the way a player does with this joystick: pushed up to go, a little to a
// side to turn at 45 degrees a second, fully to a side to turn at 90, pulled back to come round
// tightly near its goal. The walk bot, the seat bots and the shop bot share it.
#include "engine/core/Math.h"

namespace engine {
class Device;
}

namespace characters {

class TarvexCharacter;

class WalkStick {
 public:
  // Pushes the stick towards `waypoint` (running or walking); true (the stick left where it is)
  // once the avatar is within `within` m of it on the ground plane.
  bool head(TarvexCharacter& avatar, const engine::Vec3& waypoint, bool run, float within);
  // The stick at (x, y), each from -1 to 1 of the base's half-size.
  void push(engine::Device& device, float x, float y);
  void release();  ///< the finger off the stick (its owner lifts it when it stops)
  bool down() const { return fingerDown_; }

 private:
  engine::Device* device_ = nullptr;  ///< where the finger is down
  bool fingerDown_ = false;
  engine::Vec2 stick_{0, 0};
};

}  // namespace characters
