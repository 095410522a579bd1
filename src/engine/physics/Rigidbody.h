#pragma once
// A moving body: the colliders on its object and below it (down to the next Rigidbody) form its
// shape. Units: metres, kilograms, seconds, radians for angular values; world axes x right, y up,
// z forward.
//
// Pose rule. After every physics step a dynamic body writes its pose to its object's transform.
// Before the next step (and in Physics::syncTransforms) the physics compares the transform with
// the pose it last wrote or read: a transform that game code changed in between is a teleport,
// and the body takes that pose, keeping its velocity. A kinematic body takes its transform's pose
// the same way (with no velocity of its own); movePosition and moveRotation instead carry it to
// the target over the next step with the velocity that takes, so it pushes what it meets.
#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

namespace detail {
struct BodySlot;
struct PhysicsWorld;
}  // namespace detail

enum class ForceMode {
  Force,           ///< N, applied over the next step
  Acceleration,    ///< m/s^2, over the next step, whatever the mass
  Impulse,         ///< N s, changes the velocity at once
  VelocityChange,  ///< m/s, changes the velocity at once, whatever the mass
};

// Frozen degrees of freedom, on world axes; combine with |.
enum class RigidbodyConstraints : uint32_t {
  None = 0,
  FreezePositionX = 1u << 1,
  FreezePositionY = 1u << 2,
  FreezePositionZ = 1u << 3,
  FreezeRotationX = 1u << 4,
  FreezeRotationY = 1u << 5,
  FreezeRotationZ = 1u << 6,
  FreezePosition = (1u << 1) | (1u << 2) | (1u << 3),
  FreezeRotation = (1u << 4) | (1u << 5) | (1u << 6),
  FreezeAll = FreezePosition | FreezeRotation,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return RigidbodyConstraints(uint32_t(a) | uint32_t(b));
}
constexpr bool has(RigidbodyConstraints set, RigidbodyConstraints flag) {
  return (uint32_t(set) & uint32_t(flag)) == uint32_t(flag);
}

class Rigidbody : public Component {
  ENGINE_COMPONENT(Rigidbody)
 public:
  Rigidbody();
  ~Rigidbody() override;

  float mass() const { return mass_; }  ///< kg, at least 1e-6
  void setMass(float kg);
  // Velocity drag: each step the velocity shrinks by drag * step length of itself
  // (v <- v * max(0, 1 - drag * dt)); 0 keeps the speed. The same for angularDrag and the
  // angular velocity.
  float drag() const { return drag_; }  ///< 1/s
  void setDrag(float perSecond);
  float angularDrag() const { return angularDrag_; }  ///< 1/s
  void setAngularDrag(float perSecond);
  bool useGravity() const { return useGravity_; }
  void setUseGravity(bool use);
  bool isKinematic() const { return isKinematic_; }
  void setIsKinematic(bool kinematic);
  RigidbodyConstraints constraints() const { return constraints_; }
  void setConstraints(RigidbodyConstraints constraints);

  // Velocity of the centre of mass (m/s) and angular velocity (rad/s, world axes). Setting them
  // wakes the body; a kinematic body ignores the setters.
  Vec3 velocity() const;
  void setVelocity(const Vec3& v);
  Vec3 angularVelocity() const;
  void setAngularVelocity(const Vec3& w);
  // Velocity (m/s) of the body's material at a world point, and at a point in the object's
  // local space.
  Vec3 getPointVelocity(const Vec3& worldPoint) const;
  Vec3 getRelativePointVelocity(const Vec3& localPoint) const;

  // Forces and torques (world axes unless "relative": then the object's local axes). Force and
  // Acceleration act on the next step (they are cleared after it); Impulse and VelocityChange
  // change the velocity at once. A force at a position off the centre of mass also turns the
  // body. Wheels call these from their step hook (Physics::addStepListener).
  void addForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  void addRelativeForce(const Vec3& localForce, ForceMode mode = ForceMode::Force);
  void addForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode = ForceMode::Force);
  void addTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);  ///< N m (or as mode says)
  void addRelativeTorque(const Vec3& localTorque, ForceMode mode = ForceMode::Force);

  // Centre of mass in the object's local frame (m, not scaled). By default it is found from the
  // colliders (each weighs by its volume); setting it moves it and keeps the inertia tensor.
  Vec3 centerOfMass() const;
  void setCenterOfMass(const Vec3& local);
  void resetCenterOfMass();
  Vec3 worldCenterOfMass() const;
  // Principal moments of inertia (kg m^2) on the axes given by inertiaTensorRotation (local to
  // the object). Found from the colliders unless set.
  Vec3 inertiaTensor() const;
  Quat inertiaTensorRotation() const;
  void setInertiaTensor(const Vec3& principalMoments);
  void resetInertiaTensor();

  // Pose of the object the body moves (the same as its transform between steps). The setters
  // teleport the body now.
  Vec3 position() const;
  Quat rotation() const;
  void setPosition(const Vec3& p);
  void setRotation(const Quat& q);
  // Kinematic bodies: reach this pose at the end of the next step, moving there.
  void movePosition(const Vec3& p);
  void moveRotation(const Quat& q);

  bool isSleeping() const;
  void sleep();
  void wakeUp();

  // Settings: "mass", "drag", "angularDrag", "useGravity", "isKinematic", "centerOfMass": [x,y,z],
  // "freezeRotation": bool.
  void configure(const nlohmann::json& settings) override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  friend struct detail::PhysicsWorld;
  friend class Physics;
  void changed(bool rebuild);
  float mass_ = 1, drag_ = 0, angularDrag_ = 0.05f;
  bool useGravity_ = true, isKinematic_ = false;
  RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
  bool customCenter_ = false, customInertia_ = false;
  Vec3 customCenterValue_{0}, customInertiaValue_{1};
  Vec3 pendingVelocity_{0}, pendingAngularVelocity_{0};
  std::unique_ptr<detail::BodySlot> slot_;
};

}  // namespace engine
