#include "engine/physics/WheelCollider.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionShapes/btCollisionShape.h>
#include <nlohmann/json.hpp>

#include "engine/core/ContentFields.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

constexpr float kRadiansToRpm = 60.0f / (2.0f * 3.14159265f);

float sign(float v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); }

// 1 / effective mass of the body at world point `at` along unit `dir` (1/kg): how much the
// point's velocity along dir changes per N s of impulse there.
float inverseMassAt(const Rigidbody& body, const Vec3& at, const Vec3& dir) {
  const Vec3 arm = at - body.worldCenterOfMass();
  const Vec3 axis = glm::cross(arm, dir);
  const Quat toWorld = body.rotation() * body.inertiaTensorRotation();
  const Vec3 local = glm::inverse(toWorld) * axis;
  const Vec3 moments = body.inertiaTensor();
  float angular = 0;
  for (int i = 0; i < 3; ++i)
    if (moments[i] > 1e-9f) angular += local[i] * local[i] / moments[i];
  return 1.0f / body.mass() + angular;
}

}  // namespace

float WheelFrictionCurve::evaluate(float slip) const {
  const float s = std::abs(slip);
  if (!(s > 0) || extremumSlip <= 0) return 0;
  float value;
  if (s < extremumSlip) {
    const float u = 1 - s / extremumSlip;
    value = extremumValue * (1 - u * u * u);
  } else if (s < asymptoteSlip) {
    const float t = (s - extremumSlip) / (asymptoteSlip - extremumSlip);
    value = extremumValue + (asymptoteValue - extremumValue) * t * t * (3 - 2 * t);
  } else {
    value = asymptoteValue;
  }
  return value * stiffness;
}

float WheelFrictionCurve::slope(float slip) const {
  const float s = std::abs(slip);
  if (extremumSlip <= 0) return 0;
  if (s < extremumSlip) {
    const float u = 1 - s / extremumSlip;
    return 3 * extremumValue * u * u / extremumSlip * stiffness;
  }
  if (s < asymptoteSlip) {
    const float span = asymptoteSlip - extremumSlip;
    const float t = (s - extremumSlip) / span;
    return (asymptoteValue - extremumValue) * 6 * t * (1 - t) / span * stiffness;
  }
  return 0;
}

float WheelFrictionCurve::peak() const { return std::max(extremumValue, asymptoteValue) * stiffness; }

void configureFrictionCurve(WheelFrictionCurve& c, const nlohmann::json& s) {
  static const ContentFields<WheelFrictionCurve> fields{
      {"extremumSlip", &WheelFrictionCurve::extremumSlip},     {"extremumValue", &WheelFrictionCurve::extremumValue},
      {"asymptoteSlip", &WheelFrictionCurve::asymptoteSlip},   {"asymptoteValue", &WheelFrictionCurve::asymptoteValue},
      {"stiffness", &WheelFrictionCurve::stiffness}};
  fields.read(s, c);
}

float WheelCollider::rpm() const { return omega_ * kRadiansToRpm; }

bool WheelCollider::getGroundHit(WheelHit& hit) const {
  if (!grounded_) {
    hit = WheelHit{};
    return false;
  }
  hit = hit_;
  return true;
}

void WheelCollider::getWorldPose(Vec3& position, Quat& rotation) const {
  const Quat frame = transform().rotation();
  const Vec3 mount = transform().transformPoint(center());
  position = mount - frame * axis::up * extension_;
  rotation = frame * angleAxis(steerAngle, axis::up) * angleAxis(rolled_, axis::right);
}

Vec2 WheelCollider::tyreForces(float forwardSlip, float sidewaysSlip, float load) const {
  const float ex = std::max(1e-4f, forwardFriction.extremumSlip), ey = std::max(1e-4f, sidewaysFriction.extremumSlip);
  const float sx = forwardSlip / ex, sy = sidewaysSlip / ey;
  const float s = std::hypot(sx, sy);
  if (s < 1e-6f) return {0, 0};
  return {-sx / s * forwardFriction.evaluate(s * ex) * load, -sy / s * sidewaysFriction.evaluate(s * ey) * load};
}

std::unique_ptr<btCollisionShape> WheelCollider::makeShape(const Vec3&) const { return nullptr; }

void WheelCollider::onEnable() {
  Collider::onEnable();
  physics_ = &Physics::of(device());
  physics_->addStepListener(this);
}

void WheelCollider::onDisable() {
  if (physics_) physics_->removeStepListener(this);
  physics_ = nullptr;
  grounded_ = false;
  hit_ = WheelHit{};
  Collider::onDisable();
}

void WheelCollider::configure(const nlohmann::json& s) {
  Collider::configure(s);
  static const ContentFields<WheelCollider> fields{
      {"radius", &WheelCollider::radius, 0.01f},
      {"mass", &WheelCollider::mass, 0.1f},
      {"wheelDampingRate", &WheelCollider::wheelDampingRate, 0.0f},
      {"suspensionDistance", &WheelCollider::suspensionDistance, 0.0f},
      {"suspensionSpring", &WheelCollider::suspensionSpring, 0.0f},
      {"suspensionDamper", &WheelCollider::suspensionDamper, 0.0f},
      {"forceAppPointDistance", &WheelCollider::forceAppPointDistance}};
  fields.read(s, *this);
  if (s.contains("forwardFriction")) configureFrictionCurve(forwardFriction, s["forwardFriction"]);
  if (s.contains("sidewaysFriction")) configureFrictionCurve(sidewaysFriction, s["sidewaysFriction"]);
}

// Spin without ground: motor, damping and brake.
void WheelCollider::spin(float torque, float dt) {
  const float inertia = 0.5f * mass * radius * radius;
  const float denominator = inertia / dt + wheelDampingRate;
  const float free = omega_ + (torque - wheelDampingRate * omega_) / denominator;
  const float brakeChange = std::max(0.0f, brakeTorque) / denominator;
  omega_ = std::abs(free) <= brakeChange ? 0.0f : free - sign(free) * brakeChange;
}

void WheelCollider::beforeSimulation(float dt) {
  if (!(dt > 0)) return;
  Rigidbody* body = attachedRigidbody();
  const Quat frame = transform().rotation();
  const Vec3 up = frame * axis::up;
  const Vec3 mount = transform().transformPoint(center());
  const float reach = suspensionDistance + radius;
  std::optional<RaycastHit> ray;
  if (body && physics_)
    ray = physics_->raycast(mount, -up, reach, QueryFilter{layerMask, QueryTriggers::Ignore, body});
  if (!ray) {
    grounded_ = false;
    hit_ = WheelHit{};
    extension_ = suspensionDistance;
    spin(motorTorque, dt);
    rolled_ = std::fmod(rolled_ + glm::degrees(omega_ * dt), 360.0f);
    return;
  }

  grounded_ = true;
  extension_ = std::clamp(ray->distance - radius, 0.0f, suspensionDistance);
  const Vec3 normal = ray->normal;
  const Vec3 contact = ray->point;

  // Ground-plane directions of the steered wheel.
  const Vec3 heading = frame * (angleAxis(steerAngle, axis::up) * axis::forward);
  Vec3 forward = heading - normal * glm::dot(heading, normal);
  if (glm::length(forward) < 1e-4f) forward = frame * axis::forward;
  forward = glm::normalize(forward);
  const Vec3 sideways = glm::normalize(glm::cross(normal, forward));

  // Velocity of the car's material at the contact over the ground (a moving ground counts).
  Vec3 velocity = body->getPointVelocity(contact);
  if (Rigidbody* ground = ray->rigidbody()) velocity -= ground->getPointVelocity(contact);
  const float vLong = glm::dot(velocity, forward);
  const float vLat = glm::dot(velocity, sideways);

  // Suspension: spring on the compression, damper on its speed; it only pushes.
  const float compression = suspensionDistance - extension_;
  const float compressionSpeed = -glm::dot(velocity, up);
  const float load = std::max(0.0f, suspensionSpring * compression + suspensionDamper * compressionSpeed);

  // Spin, implicit in the road's reaction: the forward force taken as a line in the slip,
  // F(s') = F(s) - k (s' - s), gives (I/dt + k r^2) dOmega = T - F r. k is the steeper of the
  // curve's slope here and the line from here to zero slip, so a step never carries the slip
  // across zero (past the extremum the slope alone would let a wheel swing from braking to
  // spinning in one step).
  const float inertia = 0.5f * mass * radius * radius;
  const float forwardSlip0 = vLong - omega_ * radius;
  const float force0 = tyreForces(forwardSlip0, vLat, load).x;
  constexpr float kProbe = 0.01f;  // m/s
  const float tangent = (tyreForces(forwardSlip0 - kProbe, vLat, load).x -
                         tyreForces(forwardSlip0 + kProbe, vLat, load).x) / (2 * kProbe);
  const float secant = std::abs(force0) / std::max(std::abs(forwardSlip0), kProbe);
  const float k = std::max({0.0f, tangent, secant});
  const float denominator = inertia / dt + wheelDampingRate + k * radius * radius;
  const float free = omega_ + (motorTorque - wheelDampingRate * omega_ - force0 * radius) / denominator;
  const float brakeChange = std::max(0.0f, brakeTorque) / denominator;
  omega_ = std::abs(free) <= brakeChange ? 0.0f : free - sign(free) * brakeChange;
  rolled_ = std::fmod(rolled_ + glm::degrees(omega_ * dt), 360.0f);

  const float forwardSlip = vLong - omega_ * radius;
  const float sidewaysSlip = vLat;
  const Vec2 f = tyreForces(forwardSlip, sidewaysSlip, load);
  float fx = f.x, fy = f.y;
  const Vec3 at = contact + up * forceAppPointDistance;
  if (!body->isKinematic()) {
    // Every wheel of the car acts on the velocities at the start of the step (forces, not
    // impulses), so no wheel's result depends on the order the wheels run in. A wheel takes no
    // more than a quarter of what stops the slip at its point within the step: four of them
    // together never push a slow slide past zero.
    const float stopX = 0.25f * std::abs(forwardSlip) / inverseMassAt(*body, at, forward) / dt;
    const float stopY = 0.25f * std::abs(sidewaysSlip) / inverseMassAt(*body, at, sideways) / dt;
    fx = std::clamp(fx, -stopX, stopX);
    fy = std::clamp(fy, -stopY, stopY);
    body->addForceAtPosition(up * load, contact);
    body->addForceAtPosition(forward * fx + sideways * fy, at);
  }

  hit_.collider = ray->collider;
  hit_.point = contact;
  hit_.normal = normal;
  hit_.forwardDir = forward;
  hit_.sidewaysDir = sideways;
  hit_.force = load;
  hit_.forwardSlip = forwardSlip;
  hit_.sidewaysSlip = sidewaysSlip;
}

}  // namespace engine
