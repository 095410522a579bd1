#pragma once
// The avatar's state and movement flags, on the avatar template's root. On the device that owns
// the avatar it is the local player's avatar (installed as the device's driving::LocalAvatar), which the walking
// joystick steers and the cameras and seats read; on every other device the copy's audio listener
// and walking capsule are switched off. Every avatar is placed below the town root. Its state
// tells the name over it (screens::TarvexBillboard) whether it rides, and puts that name over its
// head on foot and just above the car's roof while it rides.
//
// The identity constants are the animator's hashes of the avatar controller's tags and transition
// names (content/templates/AlKingCharacter.json), which the movement code compares with what the
// animator reports.
#include <cstdint>
#include <string>

#include "driving/LocalAvatar.h"
#include "engine/core/Component.h"
#include "platform/realtime/RealtimeListener.h"
#include "screens/TarvexBillboard.h"

namespace engine {
class CharacterController;
class TextMesh;
class GameObject;
struct ControllerColliderHit;
}  // namespace engine

namespace characters {

class TarvexCharAnimation;
class charController;

class TarvexCharacter : public engine::Component,
                        public driving::LocalAvatar,
                        public screens::AvatarRiding,
                        public realtime::NetworkInstantiateListener {
  ENGINE_COMPONENT(TarvexCharacter)
 public:
  static constexpr uint8_t CHARACTER_ON_FOOT_STATE = 0;
  static constexpr uint8_t CHARACTER_DRIVING_STATE = 1;
  static constexpr uint8_t CHARACTER_PASSENGER_STATE = 2;
  static constexpr uint8_t CHARACTER_RELAXING_STATE = 3;    ///< resting on the ground
  static constexpr uint8_t CHARACTER_TRANSITION_STATE = 4;  ///< waiting for a seat answer

  // The animator's hashes of the avatar's state tags and transition names.
  static constexpr int32_t walkingAnimationTagHash = -1919845803;   ///< "walk"
  static constexpr int32_t runningAnimationTagHash = 1349952704;    ///< "run"
  static constexpr int32_t jumpIdleAnimationTagHash = -1967938070;  ///< "jumpIdle"
  static constexpr int32_t jumpRunAnimationTagHash = 1956804853;    ///< "jumpRun"
  static constexpr int32_t jumpWalkAnimationTagHash = -620336470;   ///< "jumpWalk"
  static constexpr int32_t sittingIdleOne = kSittingIdleOneTag;     ///< "sitting_idle_1"
  static constexpr int32_t sittingIdleTwo = kSittingIdleTwoTag;     ///< "sitting_idle_2"
  static constexpr int32_t maleSettingPose = kMaleSittingPoseTag;   ///< "Male_Sitting_Pose"
  static constexpr int32_t walkToRunTransition = -1093895875;       ///< "Base Layer.walk -> Base Layer.run"
  static constexpr int32_t idleToRunTransition = -975708593;        ///< "Base Layer.idle -> Base Layer.run"

  // Properties with their first values; nothing reads them.
  std::string username = "SemiTransperent";
  int health = 100;
  float speed = 3;
  float rotationSpeed = 360;
  int level = 0;

  uint8_t STATE = CHARACTER_ON_FOOT_STATE;
  int32_t networkViewIdOfTheSeatCharIsUsing = 0;  ///< view id of the seat stood at or sat in; 0 none
  engine::Ref<engine::Component> carSeatIdentifierRef;  ///< the seat whose trigger the avatar is in
  engine::Ref<TarvexCharAnimation> AnimationClass;
  engine::Ref<engine::GameObject> currentSeatGameobject, currentSeatGameobjectChild;  ///< seat, its anchor
  engine::Ref<engine::CharacterController> TarvexCharacterController;
  engine::Ref<charController> charControllerComponent;
  bool onTerrain = false;  ///< the last thing the walking capsule touched is sand ("Terrain")

  // Movement flags of the local avatar, written by the walking joystick; at most one is true.
  bool isCharacterIdle = false, isCharacterWalking = false, isCharacterRunning = false;

  static constexpr float kLabelOverRoof = 0.15f;  ///< m between a car's roof and a seated name's lower edge

  // The local player's avatar on this device, or null.
  static TarvexCharacter* forLocalPlayer(engine::Device& device);
  // The top of a car's body: the highest point of the meshes below its "Shell", in metres above
  // the car's origin along its up; 0 for a car without one.
  static float roofHeightOf(const engine::GameObject& car);
  bool isLocal() const { return local_; }

  // driving::LocalAvatar
  int avatarState() const override { return STATE; }
  // screens::AvatarRiding (the name over the avatar grows slower while it rides): the local
  // player's from its own state, another player's from the state its owner sends.
  bool drivingOrPassenger() const override;
  void setMovement(bool idle, bool walking, bool running) override;
  void setAnimatorSpeed(int speed) override;

  void awake() override;
  void start() override;
  void lateUpdate() override;
  void onDestroy() override;
  void onNetworkInstantiate(realtime::NetworkView& view, const realtime::Player& creator) override;

 private:
  // What every device does when the avatar appears: the owner makes it the local avatar, the
  // others switch off its listener and capsule; all put it below the town root.
  void created(bool mine);
  void onControllerHit(const engine::ControllerColliderHit& hit);
  bool created_ = false;
  bool local_ = false;
  // Where the name over the avatar stands: over its head on foot; seated, just above the roof of
  // the car (a name at head height over a seat stands at the eye height of the camera that follows
  // the car, and so is drawn on the horizon, far ahead over the street).
  void placeNameLabel(engine::TextMesh& label);
  engine::Ref<engine::TextMesh> nameLabel_;  ///< the name over the avatar (the billboard's text)
  engine::Vec3 labelOnFoot_{0};              ///< its place below the avatar on foot (the template's)
  engine::Ref<engine::GameObject> roofOf_;   ///< the car whose roof height is kept below
  float roofHeight_ = 0;                     ///< m above that car's origin, along its up
  std::string labelText_;                    ///< the name whose block height is kept below
  float labelHeight_ = 0;                    ///< its height (the label's local units)
};

}  // namespace characters
