#pragma once
// The car controller, one per car. On the device that owns the car's network object it turns the
// pedal state and steer angle (written by the driving controls) into torques and steer angles on
// the four wheels (the front pair drives, the rear pair brakes), measures the speed, scores drifts
// from the rear-left tyre's sideways slip, pays coins while the car slides and streams the car's
// state; on every other device it follows the streamed pose and replays the effects (smoke or
// dust, skid marks, sparks, engine, squeal and gravel sounds) from the streamed values.
//
// Units: speeds in whole km/h (|velocity| in m/s * 3.6, truncated), angles in degrees (positive
// steers right), torques in N m, slips in m/s (docs/wheel-and-drift.md).
//
// Content (the car template): { "type": "Car_Move", "frontWheelDriveCar": true, "FR_wheel":
// "Wheels/FR", ..., "engineSound": "Sounds/Engine", "smokeMat": {"color": [...]}, ... }; the
// references are paths below the car's root object (see configure()).
#include <array>
#include <memory>
#include <random>
#include <string>

#include "engine/core/Component.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Material.h"
#include "platform/realtime/NetworkView.h"

namespace engine {
class AudioSource;
class GameObject;
class ParticleSystem;
class Rigidbody;
class TrailRenderer;
class Transform;
}  // namespace engine

namespace catalog {
class allCars_1;
}

namespace driving {

class CarLightManager;
class GasTank;
class PlayerDriftManager;

class Car_Move : public engine::Component, public realtime::NetworkStreamObserver {
  ENGINE_COMPONENT(Car_Move)
 public:
  static constexpr int FLOORING_IT_STATE = 0;
  static constexpr int BRAKING_STATE = 1;
  static constexpr int IDLE_GAS_STATE = 2;
  static constexpr int REVERSE_STATE = 3;

  engine::Ref<engine::Component> networkManagerComponent;  ///< the room manager on "Main Camera"
  bool frontWheelDriveCar = true, rearWheelDriveCar = false;
  engine::Ref<engine::Rigidbody> carRigidbody;
  engine::Ref<engine::GameObject> FR_WheelTransform, FL_WheelTransform, RR_WheelTransform, RL_WheelTransform;
  engine::Vec3 visualWheel_position{0};
  engine::Quat visualWheel_rotation = engine::identityQuat();
  engine::Ref<engine::WheelCollider> FR_wheel, FL_wheel, RR_wheel, RL_wheel;
  float incrementSpeed = 0;        ///< N m last applied to each front wheel
  float brakeValue = 1000000000;   ///< N m on each rear wheel while braking
  engine::Vec3 networkPosition{0};
  engine::Quat networkRotation{0, 0, 0, 0};
  float steerAngle = 0;            ///< degrees, written by the controls
  float MaxAngle = 25;             ///< kept from the template; nothing reads it
  int GAS_STATE = IDLE_GAS_STATE;
  int currentSpeed = 0;            ///< km/h
  engine::Ref<GasTank> carGasTankComponent;
  std::array<int, 5> gears{25, 47, 75, 95, 200};  ///< km/h
  engine::WheelFrictionCurve sidewaysFriction_Rear, sidewaysFriction_Front;
  engine::WheelHit RL_wheel_hit, RR_wheel_hit, FR_wheel_hit, FL_wheel_hit;
  engine::Ref<engine::AudioSource> engineSound, sideDriftSound, gravel, coinGainSound;
  engine::Ref<engine::ParticleSystem> FR_particle, FL_particle, RR_particle, RL_particle;
  engine::Ref<engine::ParticleSystem> R_spark_particle, L_spark_particle;
  std::shared_ptr<engine::Material> smokeMat, dustMat;
  engine::Ref<engine::TrailRenderer> FR_skid, FL_skid, RR_skid, RL_skid;
  std::shared_ptr<engine::Material> street_skid, desert_skid;
  int skidLiveTime = 4;            ///< seconds a skid mark stays
  bool isAdjusitngSidewaySlip = false;
  float currentDistance = 0;       ///< score of the running chain
  bool distanceDrifting = false;   ///< a chain runs
  engine::Quat fixFlip = engine::identityQuat();
  bool isReady = false;
  bool isEditor = false;           ///< keyboard test steering (A / D)
  engine::Ref<CarLightManager> CarLightManagerInstance;
  engine::Ref<PlayerDriftManager> playerDriftManager;
  std::shared_ptr<catalog::allCars_1> equippedCar;
  float sideWayPointStartCountingMax = 0.4f, sideWayPointStartCountingMin = -0.4f;  ///< m/s
  bool hasLocalDriver = false;
  float tempoSidwaySlip = 0, tempoForwardSlip = 0;
  bool carLandedAlready = false;
  bool isTerrain = true, isWarehouse = true;
  bool isDrifting = false;         ///< the squeal plays
  float audioClipSpeed = 3;
  float engineSoundPitchRatio = 0;
  float driftTimer = 4;            ///< seconds
  int driftMultiplier = 10;        ///< points per second while sliding (the label shows / 10; account::earnings)
  int coinMultiplier = 1;          ///< coins per second while sliding
  float coinsHolder = 0;
  engine::Vec3 fixedLocalScaleValue{1.4f, 1.4f, 1};
  bool firstSpwan = true;
  engine::Transform* trans = nullptr;

  bool hasAlocalDriver() const { return hasLocalDriver; }
  // Back to idle with no torques and no driver (the owner, on enable, disable and destroy).
  void resetCarMoveVars();
  // This device owns the car's network object (a car made outside a room counts as owned).
  bool isOwner() const;

  // The steps of a physics step, public for the controls and for tests.
  void frontWheelDrive();
  void coins_and_distance();
  void checkDriftingCooldown();
  void driftingUpdate();
  void setUpSideWayFriction();
  void manageParticles();
  void playSound();
  void playEngineSound();
  void manageGUIUpdate();
  void manageSparks();
  void updateDriftScoreByMultiplier();
  void multiplierAdjuster(int driftMultiplierSent, int coinMultiplierSent);

  void awake() override;
  void onEnable() override;
  void start() override;
  void fixedUpdate() override;
  void update() override;
  void onDisable() override;
  void onDestroy() override;
  void onSerializeNetworkView(realtime::NetworkStream& stream, realtime::NetworkView& view) override;
  // Settings: the drive flags, "isEditor", "skidLiveTime", the four materials (material settings),
  // and paths below the car's root: "carRigidbody" (default: the root), the four wheels and the
  // four visible wheels, the four sounds, the six emitters, the four trails.
  void configure(const nlohmann::json& settings) override;

 private:
  void resolveReferences();
  void refreshGroundHits();
  void particleController(engine::WheelCollider* wheel, engine::ParticleSystem* particle, engine::TrailRenderer* skid);
  void resolveEquippedCar();
  void applyFriction(float rearStiffness, float frontStiffness);
  void visibleWheelsFollowPhysics(bool frontOnly);
  void setBodyKinematic(bool kinematic);

  struct Paths {
    std::string body, wheels[4], visible[4], sounds[4], particles[6], skids[4];
  } paths_;
  bool warnedNoCar_ = false;
  std::minstd_rand rng_{17};
};

}  // namespace driving
