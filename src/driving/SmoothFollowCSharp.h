#pragma once
// The town's main camera: a damped third-person follow camera behind the local avatar or the car
// it sits in. It shortens its distance while its collider (a sphere) touches something and grows
// back while the target moves, swings around with the look strip, glides between distance
// presets (on foot, in a car, in the clothes shop) and, while the avatar is in the camp tent,
// looks out of the avatar's eyes. It runs after all frame updates; docs/cameras.md gives the
// formulas.
//
// Content: { "type": "SmoothFollowCSharp", "fpsCameraLayerMask": [...], "thirdPersonCameraLayerMask": [...],
//   "collisionRadius": 0.3 } on the object with the main camera.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Camera;
class GameObject;
}  // namespace engine

namespace driving {

class Car_Move;

// Where a follow camera stands: `distance` behind `target` along the yaw (degrees), at the world
// height `height`.
engine::Vec3 followPoint(const engine::Vec3& target, float yawDegrees, float distance, float height);

class SmoothFollowCSharp : public engine::Component {
  ENGINE_COMPONENT(SmoothFollowCSharp)
 public:
  engine::Ref<engine::GameObject> target;  ///< what the camera follows
  float distance = 4.5f;           ///< preferred distance (m): collisionDistance grows back up to it
  float height = 1.6f;             ///< above the target (m)
  float collisionDistance = 4.2f;  ///< distance used behind the target (m)
  float heightDamping = 2;         ///< height smoothing rate (1/s)
  float rotationDamping = 1;       ///< yaw smoothing rate (1/s)
  float detlaRotaion = 25;         ///< yaw dead zone following the avatar on foot (degrees)
  bool targetCar = false;          ///< the target is a car
  engine::Quat currentRotation = engine::identityQuat();
  float wantedRotationAngle = 0, wantedHeight = 0, currentRotationAngle = 0, currentHeight = 0;
  engine::Vec3 transformPositionVector{0};
  bool colliding = false;          ///< the camera's collider touches something
  bool cameraCollider = true;      ///< the collider is on (off in first person)
  float collisionRadius = 0.3f;    ///< the collider's radius (m)
  engine::Ref<engine::Camera> mainCamera;
  engine::Vec3 tempPos{0};         ///< the target's position last frame
  float timer = 60;                ///< s to the next collision reset
  bool lerpCam = false;            ///< a preset glide runs
  float targetDistance = 4.5f, targetCollisionDistance = 4.2f, targetHeight = 1.6f;
  float lerpSpeed = 0.5f;          ///< glide speed (m/s)
  bool firstPersonEnabled = false; ///< not used
  engine::Ref<engine::GameObject> fpsCameraTargetCharacterSpine, fpsCameraTargetCharacter;
  int fpsRotationMultiplier = 165;  ///< degrees of look-strip swing at full deflection, in first person
  float fpsRotationDamping = 5;     ///< 1/s
  float fpsWantedRotation = 0, fpsCurrentcurrentRotationAngle = 0;
  engine::Quat fpsCurrentcurrentRotation = engine::identityQuat();
  float fpsCameraHeight = 0.8f;     ///< eye above the spine (m)
  float fpsWantedCameraHeight = 0, fpsCurrentCameraHeight = 0;
  float fpsCameraHeightDamping = 2.5f;  ///< 1/s
  uint32_t fpsCameraLayerMask = 0xffffffffu, thirdPersonCameraLayerMask = 0xffffffffu;
  float settingOneCamPostion = 0.9f, settingTwoCamPostion = 0.6f, settingThreeCamPostion = 1.0f;  ///< seated eyes (m)

  static constexpr float kLookSwing = 165;           ///< degrees at full look-strip deflection
  static constexpr float kShrinkPerFrame = 0.05f;    ///< m, while colliding
  static constexpr float kGrowPerFrame = 0.01f;      ///< m, while the target moves
  static constexpr float kShortest = 1;              ///< m
  static constexpr float kSnap = 0.02f;              ///< a glide closer than this ends on its target
  static constexpr float kOnFootDistance = 4.5f, kOnFootCollisionDistance = 4.2f, kOnFootHeight = 1.6f;

  // The scene's follow camera, or null.
  static SmoothFollowCSharp* instance(engine::Device& device);

  // Glides to a preset (distance, collision distance, height in m) at lerpSpeed.
  void lerpCamToPosition(float desiredTargetDistance, float desiredTargetCollisionDistance, float desiredTargetHeight);
  // Follows a car with its product's camera values (getting into a seat).
  void followCar(Car_Move& car);
  // Follows an avatar (its camera target, child 2) with the on-foot preset.
  void followAvatar(engine::GameObject& avatar);

  void configure(const nlohmann::json& settings) override;
  void awake() override;
  void onEnable() override;
  void fixedUpdate() override;
  void lateUpdate() override;

 private:
  void glide();
  void avoidWalls();
  void thirdPerson();
  void firstPerson();
  // The object whose colliders never count as a wall: the car, or the avatar of the camera target.
  engine::GameObject* followed() const;
};

}  // namespace driving
