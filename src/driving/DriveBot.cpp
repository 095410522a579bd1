#include "driving/DriveBot.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "driving/Car_Move.h"
#include "driving/DashboardFingers.h"
#include "driving/DrivingGround.h"
#include "driving/PlayerAccount.h"
#include "driving/PlayerDriftManager.h"
#include "driving/TownFlags.h"
#include "driving/guiTouchesManager.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/gui/Image.h"
#include "engine/gui/RectTransform.h"
#include "engine/input/Input.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace driving {

namespace {
constexpr float kProbeStep = 20;         ///< m between ground probes along a road
constexpr float kLongestRoad = 6000;     ///< m; probing stops there
constexpr float kRoadElongation = 4;     ///< a road box is at least this many times longer than wide
constexpr float kRoadSlab = 1;           ///< m; a road box is at most this thick

using engine::flat;

// The surfaces that never score: sand and the warehouse floor.
bool scoresOn(const engine::Collider& c) { return !c.compareTag("Terrain") && !c.compareTag("warehouse"); }
}  // namespace

Car_Move* DriveBot::car() const { return car_.get(); }

Car_Move* DriveBot::findOwnCar(engine::World& world) {
  for (Car_Move* car : world.findObjectsOfType<Car_Move>())
    if (car->isOwner() && car->isReady) return car;
  return nullptr;
}

DashboardFingers& DriveBot::fingers() {
  if (!fingers_) fingers_.emplace(device());
  return *fingers_;
}

void DriveBot::enter(Phase p) {
  phase_ = p;
  phaseTime_ = 0;
}

bool DriveBot::isTarmac(engine::Device& device, const engine::Vec3& at) {
  engine::QueryFilter filter;
  filter.triggers = engine::QueryTriggers::Ignore;
  auto hit = engine::Physics::of(device).raycast(at + engine::Vec3(0, 5, 0), -engine::axis::up, 10, filter);
  return hit && !hit->collider->attachedRigidbody() && scoresOn(*hit->collider);
}

float DriveBot::tarmacAhead(engine::Device& device, const engine::Vec3& from, const engine::Vec3& direction) {
  float length = 0;
  while (length < kLongestRoad && isTarmac(device, from + direction * (length + kProbeStep))) length += kProbeStep;
  return length;
}

DriveBot::Road DriveBot::findRoad(engine::Device& device, const engine::Vec3& position, const engine::Vec3& heading,
                                  float roadSearchRadius) {
  engine::QueryFilter filter;
  filter.triggers = engine::QueryTriggers::Ignore;
  Road best;
  float bestOffset = roadSearchRadius;
  for (engine::Collider* c : engine::Physics::of(device).overlapSphere(position, roadSearchRadius, filter)) {
    auto* box = dynamic_cast<engine::BoxCollider*>(c);
    if (!box || box->attachedRigidbody() || !scoresOn(*box)) continue;
    const engine::Transform& t = box->transform();
    const engine::Vec3 size = box->size() * box->transform().lossyScale();
    const engine::Vec3 x = flat(t.rotation() * engine::axis::right), z = flat(t.rotation() * engine::axis::forward);
    const float lx = std::abs(size.x), lz = std::abs(size.z);
    if (std::abs(size.y) > kRoadSlab || std::max(lx, lz) < kRoadElongation * std::min(lx, lz)) continue;
    const engine::Vec3 along = glm::normalize(lx > lz ? x : z);
    const engine::Vec3 centre = t.position() + t.rotation() * (box->center() * box->transform().lossyScale());
    const engine::Vec3 toCar = flat(position - centre);
    const float offset = glm::length(toCar - along * glm::dot(toCar, along));
    if (offset >= bestOffset) continue;
    bestOffset = offset;
    best.found = true;
    best.origin = centre + along * glm::dot(toCar, along);
    best.origin.y = position.y;
    best.direction = along;
  }
  if (!best.found) return best;
  // The way with more road; on a tie the one nearer the car's heading.
  const float forwards = tarmacAhead(device, best.origin, best.direction);
  const float backwards = tarmacAhead(device, best.origin, -best.direction);
  if (backwards > forwards || (backwards == forwards && glm::dot(heading, best.direction) < 0)) {
    best.direction = -best.direction;
    best.length = backwards;
  } else {
    best.length = forwards;
  }
  return best;
}

float DriveBot::alongRoad(const engine::Vec3& p) const { return glm::dot(flat(p - road_.origin), road_.direction); }

float DriveBot::followRoad(const Car_Move& car) const {
  const engine::Vec3 position = car.transform().position();
  const float speed = static_cast<float>(car.currentSpeed) / 3.6f;  // m/s
  // Aim at the centre line a second ahead (15 m at least); steer less the faster the car goes.
  const engine::Vec3 aim = road_.origin + road_.direction * (alongRoad(position) + std::max(15.0f, speed));
  const float error = engine::signedAngle(car.transform().forward(), flat(aim - position), engine::axis::up);
  const float limit = car.currentSpeed < 30 ? 1.0f : car.currentSpeed < 70 ? 0.5f : 0.3f;
  return std::clamp(error / 45.0f, -limit, limit);
}

bool DriveBot::roadClearAhead(const Car_Move& car) const {
  // Rays along the road a metre above it, one every metre across its width: anything they meet
  // (a tree, a wall, another car) would be in the slide's way.
  const engine::Vec3 position = car.transform().position();
  const engine::Vec3 across = glm::cross(engine::axis::up, road_.direction);
  const engine::Vec3 start = road_.origin + road_.direction * alongRoad(position) + engine::Vec3(0, 1, 0);
  engine::QueryFilter filter;
  filter.triggers = engine::QueryTriggers::Ignore;
  filter.ignoreBody = car.carRigidbody.get();
  engine::Physics& physics = engine::Physics::of(device());
  for (float side = -clearSide; side <= clearSide; side += 1)
    if (physics.raycast(start + across * side, road_.direction, clearAhead, filter)) return false;
  return true;
}

void DriveBot::update() {
  phaseTime_ += device().time().deltaTime();
  if (phase_ == Phase::WaitingForCar) {
    if (!playerSpwaned(device())) return;
    Car_Move* car = findOwnCar(world());
    if (!car || (!takeTheWheel && !car->hasLocalDriver)) return;
    car_ = engine::Ref<Car_Move>(car);
    if (takeTheWheel) takeDriverRole(*car);
    home_ = car->transform().position();
    road_ = findRoad(device(), home_, car->transform().forward(), roadSearchRadius);
    log().info("Drive bot: driving {}", car->gameObject().name());
    if (road_.found)
      log().info("Drive bot: following the road through ({:.0f}, {:.0f}) towards ({:.1f}, {:.1f}) for {:.0f} m",
                 road_.origin.x, road_.origin.z, road_.direction.x, road_.direction.z, road_.length);
    enter(Phase::RunUp);
    return;
  }
  Car_Move* car = car_.get();
  if (!car) {
    enter(Phase::WaitingForCar);
    return;
  }
  const bool onRoad = road_.found;
  switch (phase_) {
    case Phase::RunUp: {
      // On a road the car cruises just above the throw speed until the road ahead is clear.
      fingers().gas(!onRoad || car->currentSpeed < throwSpeed + cruiseAbove);
      fingers().brake(false);
      float part = 0;
      if (onRoad) {
        part = followRoad(*car);
      } else {
        // Far from the start, a gentle turn back towards it keeps the car on the ground.
        const engine::Vec3 toHome = home_ - car->transform().position();
        if (glm::length(flat(toHome)) > homeRadius) {
          const float error = engine::signedAngle(car->transform().forward(), toHome, engine::axis::up);
          part = std::clamp(error / 90.0f, -0.3f, 0.3f);
        }
      }
      fingers().steer(part);
      if (onRoad && alongRoad(car->transform().position()) > road_.length - roadEndMargin) {
        log().info("Drive bot: the road ends ahead; turning round");
        enter(Phase::TurnAround);
        break;
      }
      if (car->currentSpeed >= throwSpeed && phaseTime_ > 0.5f && (!onRoad || roadClearAhead(*car))) {
        ++drifts_;
        log().info("Drive bot: drift {} thrown at {} km/h", drifts_, car->currentSpeed);
        enter(Phase::Throw);
      }
      break;
    }
    case Phase::Throw:
      fingers().gas(false);
      fingers().brake(phaseTime_ < brakeSeconds);
      fingers().steer(side_ * throwSteer);
      if (phaseTime_ >= throwSeconds) enter(Phase::Hold);
      break;
    case Phase::Hold:
      fingers().gas(true);
      fingers().steer(-side_ * holdSteer);
      if (phaseTime_ >= holdSeconds) enter(Phase::Catch);
      break;
    case Phase::Catch:
      // On a road the car coasts down to grip (below 120 km/h the rear tyres hold again) while
      // it steers back onto the line.
      fingers().gas(!onRoad || car->currentSpeed < catchSpeed);
      fingers().steer(onRoad ? followRoad(*car) : 0);
      if (phaseTime_ >= catchSeconds) {
        const PlayerDriftManager* drifts = PlayerDriftManager::find(device());
        log().info("Drive bot: drift {} caught; best chain {:.0f} points, {} coins", drifts_,
                   drifts ? drifts->distance : 0.0f, playerRecord(device()).coin);
        side_ = -side_;
        enter(Phase::RunUp);
      }
      break;
    case Phase::TurnAround:
      // Brake to a stop, then take the road back the other way from here.
      fingers().gas(false);
      fingers().brake(car->currentSpeed > 3);
      fingers().steer(0);
      if (car->currentSpeed <= 3 && phaseTime_ > 1) {
        fingers().brake(false);
        road_.origin += road_.direction * alongRoad(car->transform().position());
        road_.direction = -road_.direction;
        road_.length = tarmacAhead(device(), road_.origin, road_.direction);
        enter(Phase::RunUp);
      }
      break;
    case Phase::WaitingForCar:
      break;
  }
  fingers().apply(*car);
}

void DriveBot::onDisable() { fingers().release(); }

}  // namespace driving
