#pragma once
// Movement and network state of an avatar, on the avatar template's root.
//
// On the owning device, every frame, by the avatar's state:
//   on foot     the walking joystick turns the avatar (a table of turn rates, dead zone 0.1) and
//               the animator's state decides how it moves along its forward axis: at 2 m/s only
//               in the walking state, at 5.5 m/s in the running state and late in the transitions
//               into it, along the jump's path in the three jump states;
//   relaxing    it stays on the ground;
//   transition  waiting for a seat: the joystick is zeroed and nothing moves;
//   seated      it stays on its seat's anchor.
// It writes its pose, its seat and its state into the avatar's state stream each tick. On the
// other devices the copy slides towards the received pose (a fixed part of the way each frame)
// or, while the owner sits in a car, hangs on that seat's anchor. docs/avatar.md gives the
// numbers.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "platform/realtime/RealtimeListener.h"

namespace engine {
class AudioListener;
class GameObject;
struct AnimatorStateInfo;
}  // namespace engine
namespace driving {
class TarvexJoystick;
}

namespace characters {

class AnimatorStream;
class TarvexCharacter;

class charController : public engine::Component, public realtime::NetworkStreamObserver {
  ENGINE_COMPONENT(charController)
 public:
  engine::Ref<TarvexCharacter> characterReference;
  engine::Vec3 charRotation{0};  ///< working Euler angles of the avatar (degrees)
  uint8_t networkPlayerState = 0;  ///< the state received from the owner
  engine::Ref<engine::GameObject> networkSeatObject;  ///< the seat anchor the copy hangs on
  int32_t networkViewIdOfTheSeatCharIsUsingNetwork = 0;  ///< the seat view id received from the owner
  engine::Ref<AnimatorStream> networkAnimationView;
  engine::Ref<engine::AudioListener> OtherPlayersAudioListener;
  engine::Vec3 characterNetworkPosition{0};  ///< the last pose received (m)
  engine::Quat characterNetworkRotation = engine::identityQuat();
  bool firstSpwan = true;  ///< the copy has not taken its first pose yet
  float angel = 0;  ///< turn rate from the joystick (degrees per second, positive turns right)
  engine::Vec3 forward{0, 0, 1};  ///< the avatar's forward axis in the world
  engine::Vec3 moveDirection{0};  ///< the jump's velocity (m/s)
  float gravityFactor = 2.5f;    ///< m/s^2 taken off the jump's upward speed (4 times that late in a moving jump)
  float runJumpwHeight = 2.5f;   ///< upward speed of a running jump (m/s)
  float walkJumpwHeight = 2;     ///< upward speed of a walking jump (m/s)
  float idleJumpwHeight = 1.3f;  ///< upward speed of a standing jump (m/s)
  float runJump = 4;             ///< forward speed of a running jump (m/s)
  float walkJump = 3;            ///< forward speed of a walking jump (m/s)

  static constexpr float kWalkSpeed = 2;     ///< m/s
  static constexpr float kRunSpeed = 5.5f;   ///< m/s
  static constexpr float kDeadZone = 0.1f;   ///< of the joystick's half-size
  static constexpr float kFollowRate = 6;    ///< part of the way to the received pose per second
  static constexpr float kIdleJumpFrom = 0.356f, kIdleJumpUntil = 0.583f;  ///< standing jump's lift window
  static constexpr float kLaunchUntil = 0.3f;  ///< moving jumps: normalised time of the lift
  static constexpr float kWalkToRunAfter = 0.557f, kIdleToRunAfter = 0.11f;  ///< transitions' normalised times

  // The turn rate for a joystick position (degrees per second); the first matching row wins:
  //   up-left -45, up 0, up-right 45, left -90, right 90, back-left -135, back 180, back-right 135.
  static float turnRate(float x, float y);

  void resetCharVars();     ///< on foot, joystick zeroed
  void resetcControlVars();  ///< the walking joystick back to the middle
  bool isMine() const;

  void onSerializeNetworkView(realtime::NetworkStream& stream, realtime::NetworkView& view) override;
  void awake() override;
  void start() override;
  void onEnable() override;
  void onDestroy() override;
  void update() override;

 private:
  void localUpdate();
  void onFoot();
  void jump(const engine::AnimatorStateInfo& state);
  void remoteUpdate();
  driving::TarvexJoystick* joystick();
  engine::Ref<realtime::NetworkView> view_;
  engine::Ref<driving::TarvexJoystick> joystick_;
  double nextJoystickSearch_ = 0;  ///< s of the device's time
  bool badPoseLogged_ = false;
};

}  // namespace characters
