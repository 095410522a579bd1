/*
 * Runs a car in one of two roles, owner or remote copy, with isOwner asked again at each step.
 * configure stores paths, awake turns them into references, and start sets isReady, without which
 * fixedUpdate leaves the wheels alone. On the owner, fixedUpdate reads the ground hits, plays the
 * effects, scores the drift and then sets the torques, which also measures the speed for the next
 * step. On a copy, onSerializeNetworkView fills in slips, speed and a target pose; fixedUpdate
 * replays the effects from them and update eases the car towards the pose.
 */
#include "driving/Car_Move.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "catalog/TarvexProductClasses.h"
#include "catalog/TarvexProducts.h"
#include "driving/CarLightManager.h"
#include "driving/GasTank.h"
#include "driving/HandlingSettings.h"
#include "driving/PlayerAccount.h"
#include "driving/PlayerDriftManager.h"
#include "driving/SceneReferences.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/ContentFields.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/gui/Text.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TrailRenderer.h"
#include "platform/realtime/RealtimeClient.h"
#include "protocol/account/Earnings.h"

namespace driving {

namespace {

// Index i in these key lists, in paths_ and in the pointer arrays of resolveReferences has to mean
// the same part. Wheels, visible wheels and trails run FR, FL, RR, RL; the particle list adds the
// two spark emitters at its end.
constexpr const char* kWheelKeys[4] = {"FR_wheel", "FL_wheel", "RR_wheel", "RL_wheel"};
constexpr const char* kVisibleKeys[4] = {"FR_WheelTransform", "FL_WheelTransform", "RR_WheelTransform",
                                         "RL_WheelTransform"};
constexpr const char* kSoundKeys[4] = {"engineSound", "sideDriftSound", "gravel", "coinGainSound"};
constexpr const char* kParticleKeys[6] = {"FR_particle", "FL_particle", "RR_particle",
                                          "RL_particle", "R_spark_particle", "L_spark_particle"};
constexpr const char* kSkidKeys[4] = {"FR_skid", "FL_skid", "RR_skid", "RL_skid"};

constexpr float kSquealSlip = 0.25f;  ///< m/s: the squeal and the grip test of the friction update
constexpr float kMinPitch = 0.4f, kMaxPitch = 3.7f;

bool finite(const engine::Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// A quaternion of almost zero length has no direction and cannot be normalized, so it is refused
// along with NaN and infinity.
bool usable(const engine::Quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w) &&
         glm::length(q) > 1e-6f;
}

// Null means the key is absent, which lets configure keep the material it already has.
std::shared_ptr<engine::Material> materialFrom(const nlohmann::json& s, const char* key, engine::Device& device) {
  if (!s.contains(key)) return nullptr;
  auto m = std::make_shared<engine::Material>();
  m->lit = false;
  engine::configureMaterial(*m, s[key], device);
  return m;
}

// The sound code asks for the same state on step after step, so this helper and the next act only
// when the state has to change.
void stopIfPlaying(engine::AudioSource* s) {
  if (s && s->isPlaying()) s->stop();
}
void playIfStopped(engine::AudioSource* s) {
  if (s && !s->isPlaying()) s->play();
}

}  // namespace

void Car_Move::configure(const nlohmann::json& s) {
  static const engine::ContentFields<Car_Move> fields{
      {"frontWheelDriveCar", &Car_Move::frontWheelDriveCar}, {"rearWheelDriveCar", &Car_Move::rearWheelDriveCar},
      {"isEditor", &Car_Move::isEditor},                     {"skidLiveTime", &Car_Move::skidLiveTime},
      {"MaxAngle", &Car_Move::MaxAngle}};
  fields.read(s, *this);
  // The present value serves as the default, so a key missing from the settings leaves its path as
  // it was.
  paths_.body = s.value("carRigidbody", paths_.body);
  for (int i = 0; i < 4; ++i) {
    paths_.wheels[i] = s.value(kWheelKeys[i], paths_.wheels[i]);
    paths_.visible[i] = s.value(kVisibleKeys[i], paths_.visible[i]);
    paths_.sounds[i] = s.value(kSoundKeys[i], paths_.sounds[i]);
    paths_.skids[i] = s.value(kSkidKeys[i], paths_.skids[i]);
  }
  for (int i = 0; i < 6; ++i) paths_.particles[i] = s.value(kParticleKeys[i], paths_.particles[i]);
  if (auto m = materialFrom(s, "smokeMat", device())) smokeMat = m;
  if (auto m = materialFrom(s, "dustMat", device())) dustMat = m;
  if (auto m = materialFrom(s, "street_skid", device())) street_skid = m;
  if (auto m = materialFrom(s, "desert_skid", device())) desert_skid = m;
}

// Pairs each stored path with its reference by index. An empty path leaves the reference unset,
// which is why optional parts such as sounds, emitters and trails are tested for null wherever
// they are used.
void Car_Move::resolveReferences() {
  carRigidbody = componentAt<engine::Rigidbody>(*this, paths_.body, "carRigidbody");
  engine::Ref<engine::WheelCollider>* wheels[4] = {&FR_wheel, &FL_wheel, &RR_wheel, &RL_wheel};
  engine::Ref<engine::GameObject>* visible[4] = {&FR_WheelTransform, &FL_WheelTransform, &RR_WheelTransform,
                                                 &RL_WheelTransform};
  engine::Ref<engine::AudioSource>* sounds[4] = {&engineSound, &sideDriftSound, &gravel, &coinGainSound};
  engine::Ref<engine::ParticleSystem>* particles[6] = {&FR_particle, &FL_particle, &RR_particle,
                                                       &RL_particle, &R_spark_particle, &L_spark_particle};
  engine::Ref<engine::TrailRenderer>* skids[4] = {&FR_skid, &FL_skid, &RR_skid, &RL_skid};
  for (int i = 0; i < 4; ++i) {
    if (!paths_.wheels[i].empty()) *wheels[i] = componentAt<engine::WheelCollider>(*this, paths_.wheels[i], kWheelKeys[i]);
    if (!paths_.visible[i].empty()) *visible[i] = engine::Ref<engine::GameObject>(objectAt(*this, paths_.visible[i], kVisibleKeys[i]));
    if (!paths_.sounds[i].empty()) *sounds[i] = componentAt<engine::AudioSource>(*this, paths_.sounds[i], kSoundKeys[i]);
    if (!paths_.skids[i].empty()) *skids[i] = componentAt<engine::TrailRenderer>(*this, paths_.skids[i], kSkidKeys[i]);
  }
  for (int i = 0; i < 6; ++i)
    if (!paths_.particles[i].empty())
      *particles[i] = componentAt<engine::ParticleSystem>(*this, paths_.particles[i], kParticleKeys[i]);
  carGasTankComponent = engine::Ref<GasTank>(getComponent<GasTank>());
  CarLightManagerInstance = engine::Ref<CarLightManager>(getComponent<CarLightManager>());
  // Smoke and dust keep the emitter's soft particle when content gives them only a colour.
  if (FR_particle)
    for (auto* m : {smokeMat.get(), dustMat.get()})
      if (m && !m->texture) m->texture = FR_particle->material->texture;
  // This only reports the problem; start finds the same gap and leaves isReady false, which keeps
  // fixedUpdate from touching a missing wheel.
  if (!FR_wheel || !FL_wheel || !RR_wheel || !RL_wheel)
    log().error("Car_Move on {}: the car needs its four wheels; it will not drive", gameObject().name());
}

void Car_Move::awake() {
  resolveReferences();
  networkPosition = engine::Vec3(0);
  // The zero quaternion fails usable(), so update cannot turn the car towards it before a real
  // rotation has been stored.
  networkRotation = engine::Quat(0, 0, 0, 0);
  if (engine::GameObject* camera = world().find(PlayerDriftManager::kSceneObjectName)) {
    playerDriftManager = engine::Ref<PlayerDriftManager>(camera->getComponent<PlayerDriftManager>());
    // The manager is matched by its type name, so this code needs no header for it. If that type
    // is renamed, the reference stays unset without an error.
    for (const auto& c : camera->components())
      if (!c->destroyed() && std::string(c->typeName()) == "zelvanNetworkManager")
        networkManagerComponent = engine::Ref<engine::Component>(c.get());
  }
  GAS_STATE = IDLE_GAS_STATE;
}

// The answer is not cached, so the car changes role as soon as its network object changes hands.
bool Car_Move::isOwner() const {
  const realtime::NetworkView* view = realtime::NetworkView::of(gameObject());
  return !view || view->isMine();
}

// References may be unset when this runs, so each wheel is tested. Because idle leaves the rear
// brake alone, the brake set here holds until the driver floors the throttle or reverses.
void Car_Move::resetCarMoveVars() {
  GAS_STATE = IDLE_GAS_STATE;
  incrementSpeed = 0;
  for (auto* w : {FR_wheel.get(), FL_wheel.get()})
    if (w) w->motorTorque = 0;
  // A car nobody has driven yet stands with its rear wheels braked (idle keeps the brake as it
  // was): left free, a parked car crept off along the road and its doors' triggers slid away
  // from a player walking up to them.
  for (auto* w : {RR_wheel.get(), RL_wheel.get()})
    if (w) w->brakeTorque = brakeValue;
  hasLocalDriver = false;
}

void Car_Move::onEnable() {
  if (isOwner()) resetCarMoveVars();
}
void Car_Move::onDisable() {
  if (isOwner()) resetCarMoveVars();
}
void Car_Move::onDestroy() {
  if (isOwner()) resetCarMoveVars();
}

void Car_Move::start() {
  if (engine::AudioSource* e = engineSound.get()) {
    e->playOnAwake = true;
    e->play();
  }
  if (rearWheelDriveCar)
    for (auto* p : {R_spark_particle.get(), L_spark_particle.get()})
      if (p) p->emitting = false;
  // Top speed of each gear in km/h. playEngineSound picks its divisor by them, manageSparks fires
  // just below them, and reverse gives no torque from gears[1], 47 km/h, upwards.
  gears = {25, 47, 75, 95, 200};
  // A trail time of -1 stands for no skid mark; particleController sets the same value when a
  // wheel leaves none.
  for (auto* t : {FR_skid.get(), FL_skid.get(), RR_skid.get(), RL_skid.get()})
    if (t) t->time = -1;
  GAS_STATE = IDLE_GAS_STATE;
  setUpSideWayFriction();
  // The steps run from fixedUpdate use the wheels without null tests and rely on this flag.
  isReady = FR_wheel && FL_wheel && RR_wheel && RL_wheel;
  invokeRepeating([this] { updateDriftScoreByMultiplier(); }, 1, 1);
  fixFlip = transform().rotation();
  resolveEquippedCar();
}

// The owner takes the car from its own player record, while a copy looks up the id that the owner
// published as a player property. When neither yields a car, equippedCar stays as it was, and if
// it is null full throttle gives no torque.
void Car_Move::resolveEquippedCar() {
  catalog::TarvexProducts* registry = catalog::TarvexProducts::instance(device());
  if (!registry) {
    if (!equippedCar) log().warn("Car_Move: no product registry, so no equipped car");
    return;
  }
  // Both the product's parent class name and its C++ type must match; other products yield null
  // and are passed over.
  auto asCar = [](const std::shared_ptr<catalog::TarvexProduct>& p) -> std::shared_ptr<catalog::allCars_1> {
    if (!p || p->parentClassName() != catalog::allCars_1::classInfo().name) return nullptr;
    return std::dynamic_pointer_cast<catalog::allCars_1>(p);
  };
  if (isOwner()) {
    for (const auto& product : playerRecord(device()).equipedProducts)
      if (auto car = asCar(product)) {
        equippedCar = car;
        return;
      }
    return;
  }
  const realtime::NetworkView* view = realtime::NetworkView::of(gameObject());
  const realtime::Player* owner = view ? view->owner() : nullptr;
  if (!owner) return;
  auto it = owner->properties.find("equippedCar");
  // The value was set by another player's device, so its type is checked before it is read as a
  // string.
  if (it == owner->properties.end() || it->second.type() != realtime::Value::Type::String) return;
  if (auto car = asCar(registry->pList.find(it->second.asString()))) equippedCar = car;
}

// The front and rear curves differ only in stiffness, which is also the one part that
// applyFriction changes later.
void Car_Move::setUpSideWayFriction() {
  const HandlingSettings& handling = HandlingSettings::of(device());
  sidewaysFriction_Rear = engine::WheelFrictionCurve{2, 1, 3, 0.5f, handling.SideWayFriction_rear};
  sidewaysFriction_Front = engine::WheelFrictionCurve{2, 1, 3, 0.5f, handling.SideWayFriction_front};
  applyFriction(sidewaysFriction_Rear.stiffness, sidewaysFriction_Front.stiffness);
}

// The wheels hold copies of the curves, so a new stiffness has to be stored and then assigned to
// the wheels again to take effect.
void Car_Move::applyFriction(float rearStiffness, float frontStiffness) {
  sidewaysFriction_Rear.stiffness = rearStiffness;
  sidewaysFriction_Front.stiffness = frontStiffness;
  for (auto* w : {RR_wheel.get(), RL_wheel.get()})
    if (w) w->sidewaysFriction = sidewaysFriction_Rear;
  for (auto* w : {FR_wheel.get(), FL_wheel.get()})
    if (w) w->sidewaysFriction = sidewaysFriction_Front;
}

// Overwrites the whole hit, slips included, so a copy must save its streamed slips first. Call it
// only when isReady is set.
void Car_Move::refreshGroundHits() {
  RL_wheel->getGroundHit(RL_wheel_hit);
  RR_wheel->getGroundHit(RR_wheel_hit);
  FR_wheel->getGroundHit(FR_wheel_hit);
  FL_wheel->getGroundHit(FL_wheel_hit);
}

void Car_Move::fixedUpdate() {
  const bool owner = isOwner();
  if (isReady) {
    // After the first touchdown carLandedAlready keeps this block running in the air too;
    // otherwise a jump would leave the squeal, gravel and smoke going, since they are switched off
    // in here.
    if (RL_wheel->isGrounded() || carLandedAlready) {
      if (owner) {
        refreshGroundHits();
      } else {
        // The driver's slips came with the stream: effects follow them, not this copy's.
        tempoSidwaySlip = RL_wheel_hit.sidewaysSlip;
        tempoForwardSlip = FL_wheel_hit.forwardSlip;
        // A copy still needs its own hits, because the surface under the car is told from the
        // collider of the front right one.
        refreshGroundHits();
        RL_wheel_hit.sidewaysSlip = tempoSidwaySlip;
        FL_wheel_hit.forwardSlip = tempoForwardSlip;
      }
      manageParticles();
      playSound();
      if (rearWheelDriveCar) manageSparks();
      carLandedAlready = true;
    }
    if (hasLocalDriver) {
      if (RL_wheel->isGrounded()) {
        // The label is written before the score grows, so it shows the chain as it stood after the
        // previous step.
        manageGUIUpdate();
        coins_and_distance();
        driftingUpdate();
        // While driven here, the target pose follows the car on grounded steps, so a later change
        // of owner does not make update ease towards an old streamed pose.
        networkPosition = transform().position();
        networkRotation = transform().rotation();
      }
      if (isEditor) {
        engine::Input& input = engine::Input::of(device());
        // With neither key held the angle returns to 0, replacing whatever the controls wrote; D
        // wins when both are held.
        steerAngle = input.getKey(engine::Key::D) ? 25.0f : (input.getKey(engine::Key::A) ? -25.0f : 0.0f);
      }
    } else {
      GAS_STATE = IDLE_GAS_STATE;
    }
  }
  if (owner && isReady) {
    frontWheelDrive();
    if (GasTank* tank = carGasTankComponent.get()) tank->checkIfPlayerHasNoPetrol();
    visibleWheelsFollowPhysics(false);
  }
  // Repeated each step so that a change of owner is picked up. A copy's body is kinematic because
  // update moves it, and simulated forces would pull against that.
  setBodyKinematic(!owner);
}

void Car_Move::setBodyKinematic(bool kinematic) {
  if (engine::Rigidbody* body = carRigidbody.get())
    if (body->isKinematic() != kinematic) body->setIsKinematic(kinematic);
}

// The front pair comes first in the array so that frontOnly can stop after two. Only the rotation
// is passed on; the visible wheel keeps its place on the car.
void Car_Move::visibleWheelsFollowPhysics(bool frontOnly) {
  std::pair<engine::WheelCollider*, engine::GameObject*> pairs[4] = {{FL_wheel.get(), FL_WheelTransform.get()},
                                                                     {FR_wheel.get(), FR_WheelTransform.get()},
                                                                     {RL_wheel.get(), RL_WheelTransform.get()},
                                                                     {RR_wheel.get(), RR_WheelTransform.get()}};
  for (int i = 0; i < (frontOnly ? 2 : 4); ++i) {
    auto [wheel, visible] = pairs[i];
    if (!wheel || !visible) continue;
    wheel->getWorldPose(visualWheel_position, visualWheel_rotation);
    visible->transform().setRotation(visualWheel_rotation);
  }
}

// Turns the pedal state into torques, brakes and light flags, then steers. An unknown state
// changes none of these, though steering and the speed reading still happen. The wheels must
// exist.
void Car_Move::frontWheelDrive() {
  const float step = device().time().deltaTime();
  CarLightManager* lights = CarLightManagerInstance.get();
  auto setLights = [lights](bool brake, bool reverse) {
    if (!lights) return;
    lights->isBrakeOn = brake;
    lights->isReverseOn = reverse;
  };
  auto setMotor = [this](float torque) {
    FR_wheel->motorTorque = torque;
    FL_wheel->motorTorque = torque;
  };
  auto setRearBrake = [this](float torque) {
    RR_wheel->brakeTorque = torque;
    RL_wheel->brakeTorque = torque;
  };
  const bool frontGrounded = FR_wheel->isGrounded() && FL_wheel->isGrounded();
  switch (GAS_STATE) {
    case FLOORING_IT_STATE:
      if (!equippedCar) {
        // Without a car product there is no torque to give (the record always holds one car).
        if (!warnedNoCar_) log().warn("Car_Move: no equipped car product, so full throttle gives no torque");
        warnedNoCar_ = true;
        incrementSpeed = 0;
        setMotor(0);
      } else if (currentSpeed > equippedCar->maxSpeed) {
        // Above the product's top speed the motor is cut without braking, so the car coasts until
        // it is back at or under the limit.
        incrementSpeed = 0;
        setMotor(0);
      } else if (frontGrounded) {
        // The torque is set, not summed: an acceleration of 50000 with a 0.02 s step gives each
        // front wheel 1000 N m. With a front wheel off the ground this is skipped and the last
        // torque stays.
        incrementSpeed = equippedCar->acceleration * step;
        setMotor(incrementSpeed);
      }
      setRearBrake(0);
      setLights(false, false);
      break;
    case BRAKING_STATE:
      incrementSpeed = 0;
      setMotor(0);
      setRearBrake(brakeValue);
      setLights(true, false);
      break;
    case IDLE_GAS_STATE:
      // The rear brake stays as it was: a car that braked keeps its rear wheels braked.
      incrementSpeed = 0;
      setMotor(0);
      setLights(false, false);
      break;
    case REVERSE_STATE:
      // currentSpeed has no sign, so the limit also counts while the car still rolls forward: at
      // 60 km/h reverse gives no torque until the speed falls below 47.
      if (currentSpeed >= gears[1]) {
        incrementSpeed = 0;
        setMotor(0);
      } else if (frontGrounded) {
        incrementSpeed = -100;
        setMotor(incrementSpeed);
      }
      setRearBrake(0);
      setLights(false, true);
      break;
    default:
      break;
  }
  FR_wheel->steerAngle = steerAngle;
  FL_wheel->steerAngle = steerAngle;
  engine::Rigidbody* body = FR_wheel->attachedRigidbody();
  // Measured last, so the switch above used the previous step's speed. Truncation decides edge
  // cases: 22.4 m/s is 80.64 and becomes 80, which fails the coin test for more than 80, while
  // 22.6 m/s becomes 81 and passes.
  currentSpeed = body ? static_cast<int>(glm::length(body->velocity()) * 3.6f) : 0;
}

// driftTimer is the grace time of a chain. Sliding refills it to 5 seconds, other steps run it
// down, and once it is below zero checkDriftingCooldown ends the chain, so slides a few seconds
// apart add to one score.
void Car_Move::coins_and_distance() {
  const float step = device().time().deltaTime();
  // Both surface flags start out true, so nothing is earned until manageParticles has seen the car
  // on some other ground.
  const bool eligible = driftTimer > 0 && currentSpeed > 80 && !isTerrain && !isWarehouse;
  if (!eligible) {
    driftTimer -= step;
    checkDriftingCooldown();
    return;
  }
  const float slip = RL_wheel_hit.sidewaysSlip;
  // These limits are wider than the squeal's: a slip of 0.3 m/s squeals but earns nothing, while
  // 0.5 does both.
  const bool sliding = slip > sideWayPointStartCountingMax || slip < sideWayPointStartCountingMin;
  if (!sliding) {
    // The hint is asked for during the first second of every ten, on each step that gets here.
    if (currentSpeed >= 111 && currentSpeed <= 139 && std::fmod(device().time().timeExact(), 10.0) < 1)
      if (PlayerDriftManager* m = playerDriftManager.get()) m->showMotivationStartDrift();
    checkDriftingCooldown();
    driftTimer -= step;
    return;
  }
  // With a multiplier of 1 and a 0.02 s step this adds 0.02, so a coin takes about 50 sliding
  // steps.
  coinsHolder += static_cast<float>(coinMultiplier) * step;
  if (coinsHolder >= 1) {
    if (engine::AudioSource* s = coinGainSound.get()) s->play();
    earnCoin(device());
    coinsHolder = 0;  // the excess over one coin is dropped
  }
  PlayerDriftManager* manager = playerDriftManager.get();
  // A new chain writes its label here because manageGUIUpdate leaves it alone until the multiplier
  // exceeds 10.
  if (!distanceDrifting) {
    distanceDrifting = true;
    if (manager && manager->driftDistanceMultipler) manager->driftDistanceMultipler->text = "1";
  }
  currentDistance += static_cast<float>(driftMultiplier) * step;
  // The manager's distance is only ever raised here, so it keeps the best chain after
  // currentDistance goes back to 0.
  if (manager && currentDistance > manager->distance) manager->distance = currentDistance;
  driftTimer = 5;
  checkDriftingCooldown();
}

// Ends the chain once the grace time is used up, putting score and multipliers back to their
// starting values. The timer is refilled even when no chain ran; coins_and_distance pays nothing
// without time on it.
void Car_Move::checkDriftingCooldown() {
  if (driftTimer >= 0) return;
  distanceDrifting = false;
  currentDistance = 0;
  driftTimer = 5;
  driftMultiplier = account::earnings::kChainStart.pointsPerSecond;
  coinMultiplier = account::earnings::kChainStart.coinsPerSecond;
}

// Picks the tyre grip for the step from the rear right slip. At 100 km/h a slip of 0.1 gives
// stiffness 1 at the rear and 0.6 at the front; a slip of 0.3, or 130 km/h at any slip, gives the
// values of the handling settings.
void Car_Move::driftingUpdate() {
  const HandlingSettings& handling = HandlingSettings::of(device());
  const float slip = RR_wheel_hit.sidewaysSlip;
  if (currentSpeed < 120 && slip > -kSquealSlip && slip < kSquealSlip)
    applyFriction(1, 0.6f);
  else
    applyFriction(handling.SideWayFriction_rear, handling.SideWayFriction_front);
}

// On terrain, speed alone raises dust, while on other ground smoke also needs isDrifting.
// playSound sets that flag after the emitters have run, so smoke follows the squeal by one step.
void Car_Move::particleController(engine::WheelCollider* wheel, engine::ParticleSystem* particle,
                                  engine::TrailRenderer* skid) {
  const bool grounded = wheel && wheel->isGrounded();
  std::shared_ptr<engine::Material> emitterLook, trailLook;
  if (grounded && isTerrain && currentSpeed > 10) {
    emitterLook = dustMat;
    trailLook = desert_skid;
  } else if (grounded && !isTerrain && isDrifting && currentSpeed > 10) {
    emitterLook = smokeMat;
    trailLook = street_skid;
  } else {
    if (particle) particle->emitting = false;
    if (skid) skid->time = -1;
    return;
  }
  if (particle) {
    // A look that content did not supply leaves the emitter with the material it has.
    if (emitterLook) particle->material = emitterLook;
    particle->emitting = true;
  }
  if (skid) {
    if (trailLook) skid->material = trailLook;
    skid->time = static_cast<float>(skidLiveTime);
  }
}

// The front right wheel decides the surface for the whole car. With no collider in its hit, the
// flags and emitters keep their last state.
void Car_Move::manageParticles() {
  if (!FR_wheel_hit.collider) return;
  isTerrain = FR_wheel_hit.collider->compareTag("Terrain");
  isWarehouse = FR_wheel_hit.collider->compareTag("warehouse");
  particleController(FR_wheel.get(), FR_particle.get(), FR_skid.get());
  particleController(FL_wheel.get(), FL_particle.get(), FL_skid.get());
  particleController(RR_wheel.get(), RR_particle.get(), RR_skid.get());
  particleController(RL_wheel.get(), RL_particle.get(), RL_skid.get());
}

// Besides choosing the sounds, this sets isDrifting for the smoke and skid marks. In the air the
// flag stays as it was, and the grounded test in particleController holds the smoke back instead.
void Car_Move::playSound() {
  if (!FR_wheel_hit.collider) return;
  if (!FR_wheel->isGrounded()) {
    stopIfPlaying(gravel.get());
    stopIfPlaying(sideDriftSound.get());
  } else if (isTerrain) {
    stopIfPlaying(sideDriftSound.get());
    isDrifting = false;
    playIfStopped(gravel.get());
  } else {
    stopIfPlaying(gravel.get());
    const float slip = RL_wheel_hit.sidewaysSlip;
    if (slip > kSquealSlip || slip < -kSquealSlip) {
      playIfStopped(sideDriftSound.get());
      if (engine::AudioSource* s = sideDriftSound.get())
        s->pitch = std::uniform_real_distribution<float>(0.75f, 1.35f)(rng_);
      isDrifting = true;
    } else {
      stopIfPlaying(sideDriftSound.get());
      isDrifting = false;
    }
  }
  playEngineSound();
}

// The pitch is the speed in m/s over a divisor that grows with the gear, so it drops at a gear
// change: 72 km/h gives 20 / 9 = 2.22, and 75 km/h gives 20.8 / 12 = 1.74. Reverse uses 3 at any
// speed.
void Car_Move::playEngineSound() {
  engine::AudioSource* engine = engineSound.get();
  float divisor;
  if (CarLightManagerInstance && CarLightManagerInstance->isReverseOn) {
    divisor = 3;
  } else if (currentSpeed < gears[0]) {
    divisor = 3;
  } else if (currentSpeed < gears[1]) {
    divisor = 6;
  } else if (currentSpeed < gears[2]) {
    divisor = 9;
  } else if (currentSpeed < gears[3]) {
    divisor = 12;
  } else if (currentSpeed < gears[4]) {
    divisor = 15;
  } else {
    // From 200 km/h the ratio is no longer computed and the last one stays, for example 55.3 / 15
    // = 3.69 from 199 km/h.
    if (engine) engine->pitch = std::clamp(engineSoundPitchRatio, kMinPitch, kMaxPitch);
    return;
  }
  audioClipSpeed = divisor;
  engineSoundPitchRatio = (static_cast<float>(currentSpeed) / 3.6f) / divisor;
  if (engine) engine->pitch = std::clamp(engineSoundPitchRatio, kMinPitch, kMaxPitch);
}

void Car_Move::manageGUIUpdate() {
  if (!distanceDrifting) return;
  PlayerDriftManager* manager = playerDriftManager.get();
  if (!manager) return;
  // The label shows tenths of the points, so 20 points per second reads as 2.
  if (driftMultiplier > 10 && manager->driftDistanceMultipler)
    manager->driftDistanceMultipler->text = std::to_string(driftMultiplier / 10);
  if (manager->driftDistance) manager->driftDistance->text = std::to_string(std::lround(currentDistance));
}

void Car_Move::manageSparks() {
  bool on = false;
  // Both bounds are exclusive: for the gear ending at 47 the sparks fly from 43 to 46 km/h.
  for (int g : gears)
    if (g - 5 < currentSpeed && currentSpeed < g) on = true;
  for (auto* p : {R_spark_particle.get(), L_spark_particle.get()})
    if (p) p->emitting = on;
}

// The first row whose threshold is passed wins, so the table must run from the highest threshold
// down. Below the last one the multipliers stay unchanged.
void Car_Move::updateDriftScoreByMultiplier() {
  // The last row (20 points, 1 coin) is taken without a cheer; multiplierAdjuster knows it.
  for (const auto& r : account::earnings::kMultiplierRows)
    if (currentDistance > r.above) {
      multiplierAdjuster(r.pointsPerSecond, r.coinsPerSecond);
      return;
    }
}

// The same row arrives every second while the score stays within it, so the cheer depends on the
// multiplier changing.
void Car_Move::multiplierAdjuster(int driftMultiplierSent, int coinMultiplierSent) {
  constexpr int lastRow = std::end(account::earnings::kMultiplierRows)[-1].pointsPerSecond;
  if (driftMultiplierSent != lastRow && driftMultiplierSent != driftMultiplier) {
    if (PlayerDriftManager* m = playerDriftManager.get()) {
      m->showMotivationGoodJob();
      if (m->driftMultiplayerTransform) m->driftMultiplayerTransform->setLocalScale(fixedLocalScaleValue);
    }
  }
  driftMultiplier = driftMultiplierSent;
  coinMultiplier = coinMultiplierSent;
}

// The reader takes the ten values by position, so both halves must keep the same order and types.
// Everything is read before anything is applied, so a refused value does not shift those after it.
void Car_Move::onSerializeNetworkView(realtime::NetworkStream& stream, realtime::NetworkView&) {
  CarLightManager* lights = CarLightManagerInstance.get();
  if (stream.isWriting()) {
    stream.writeVector3(transform().position());
    stream.writeQuaternion(transform().rotation());
    stream.writeFloat(RL_wheel_hit.sidewaysSlip);
    stream.writeFloat(FL_wheel_hit.forwardSlip);
    stream.writeInt(currentSpeed);
    // A missing wheel or light manager still writes a value, which keeps the layout the same for
    // the reader.
    stream.writeFloat(FR_wheel ? FR_wheel->steerAngle : 0.0f);
    stream.writeFloat(FL_wheel ? FL_wheel->steerAngle : 0.0f);
    stream.writeBool(lights && lights->isBrakeOn);
    stream.writeBool(lights && lights->isReverseOn);
    stream.writeBool(lights && lights->startFlashing);
    return;
  }
  // A value that is not a number would break the pose and the effects: such a tick keeps the
  // last good value in its place.
  const engine::Vec3 position = stream.readVector3();
  const engine::Quat rotation = stream.readQuaternion();
  const float sideways = stream.readFloat();
  const float forward = stream.readFloat();
  const int32_t speed = stream.readInt();
  const float steerFR = stream.readFloat();
  const float steerFL = stream.readFloat();
  const bool brake = stream.readBool();
  const bool reverse = stream.readBool();
  const bool flashing = stream.readBool();
  if (finite(position)) networkPosition = position;
  if (usable(rotation)) networkRotation = glm::normalize(rotation);
  // fixedUpdate carries this slip and the next across its own ground hit refresh.
  if (std::isfinite(sideways)) RL_wheel_hit.sidewaysSlip = sideways;
  if (std::isfinite(forward)) FL_wheel_hit.forwardSlip = forward;
  currentSpeed = speed;
  if (FR_wheel && std::isfinite(steerFR)) FR_wheel->steerAngle = steerFR;
  if (FL_wheel && std::isfinite(steerFL)) FL_wheel->steerAngle = steerFL;
  // The new steer angles concern the front pair; update spins the visible wheels.
  visibleWheelsFollowPhysics(true);
  if (lights) {
    lights->isBrakeOn = brake;
    lights->isReverseOn = reverse;
    // Only the switch is sent. Each device blinks by its own repeating call, so the flashers need
    // not be in step.
    lights->startFlashing = flashing;
  }
}

void Car_Move::update() {
  if (isOwner()) return;
  // The first frame as a copy takes the car's present pose as its target; otherwise the car would
  // glide towards the zero position set in awake. It also sets trans, which the lines below need.
  if (firstSpwan) {
    trans = &transform();
    networkPosition = trans->position();
    networkRotation = trans->rotation();
    firstSpwan = false;
    return;
  }
  // Covers a tenth of the remaining way per frame: from 10 m off it moves 1 m, then 0.9 m, which
  // smooths the gaps between stream updates.
  trans->setPosition(engine::lerp(trans->position(), networkPosition, 0.1f));
  if (usable(networkRotation)) trans->setRotation(engine::slerp(trans->rotation(), networkRotation, 0.1f));
  // The wheels are spun from the streamed speed, since a copy does not take its rolling from
  // physics: 36 km/h in a 0.02 s frame gives 72 degrees.
  const float turn = device().time().deltaTime() * static_cast<float>(currentSpeed) * 100;
  for (auto* w : {FL_WheelTransform.get(), FR_WheelTransform.get(), RL_WheelTransform.get(), RR_WheelTransform.get()})
    if (w) w->transform().rotate({turn, 0, 0});
}

}  // namespace driving
