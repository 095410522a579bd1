#pragma once
// The physics world of one device, on Bullet. Units: metres, kilograms, seconds; angles of the
// API in degrees where they are settings (slope limit), radians in velocities; axes x right,
// y up, z forward; gravity -9.81 m/s^2 on y. docs/physics.md gives the whole picture.
//
// The device steps it once per fixed step, after every fixedUpdate:
//   1. pending colliders and bodies are built; poses changed by game code are taken (teleports,
//      kinematic bodies, controllers, moved static colliders)
//   2. step listeners run (wheels: rays down, forces at points)
//   3. Bullet advances by the step length (gravity, forces, drag, contacts, integration)
//   4. bodies write their poses to their transforms
//   5. contacts are compared with the last step and reported: first every exit, then every
//      enter, then every trigger stay, each list in the order of the pairs' collider creation
//
// Reports go to the enabled components on the collider's object and, when the collider belongs
// to a body on another object, to the components on the body's object too; each side hears the
// other collider. A trigger reports with any collider as long as one of the two rides on a body
// or is a character controller; a contact (onCollisionEnter/Exit) is reported when at least one
// of the two bodies is dynamic. Colliders of one body never report with each other. A collider
// leaving the world (disabled, destroyed, its object deactivated, a pair newly ignored) reports
// the exits of the pairs it was in: at once when it leaves, at the next step for ignored pairs.
//
// Queries see the world as of the last step or syncTransforms(); colliders enabled since are
// already in it.
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Device.h"
#include "engine/core/Math.h"

namespace engine {

class Collider;
class Rigidbody;

namespace detail {
struct PhysicsWorld;
}

inline constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
inline uint32_t layerBit(int layer) { return layer >= 0 && layer < 32 ? 1u << layer : 0u; }

enum class QueryTriggers { Include, Ignore };

// What a query looks at: colliders on the layers of the mask (the collider's object's layer),
// triggers or not, and optionally not the colliders of one body (a wheel's own car).
struct QueryFilter {
  uint32_t layerMask = kAllLayers;
  QueryTriggers triggers = QueryTriggers::Include;
  const Rigidbody* ignoreBody = nullptr;
};

struct RaycastHit {
  Collider* collider = nullptr;
  Vec3 point{0};   ///< world (m)
  Vec3 normal{0};  ///< surface normal at the point, facing the ray's origin
  float distance = 0;  ///< from the ray's origin (m)
  Rigidbody* rigidbody() const;
  GameObject& gameObject() const;
};

// Something that acts once per physics step after the bodies took their poses and before the
// simulation advances (the wheels of a car). Forces added here act in this step.
class PhysicsStepListener {
 public:
  virtual ~PhysicsStepListener() = default;
  virtual void beforeSimulation(float stepSeconds) = 0;
};

class Physics : public Subsystem {
 public:
  explicit Physics(Device& device);
  ~Physics() override;

  // The device's physics; added to the device on first use.
  static Physics& of(Device& device);
  // Registers the physics component types for scene descriptions.
  static void registerComponentTypes();

  Vec3 gravity() const;
  void setGravity(const Vec3& g);

  // Colliders that touch or lie inside the sphere, each once, ordered by creation (the order
  // the colliders were made in, oldest first).
  std::vector<Collider*> overlapSphere(const Vec3& center, float radius, uint32_t layerMask = kAllLayers,
                                       QueryTriggers triggers = QueryTriggers::Include);
  std::vector<Collider*> overlapSphere(const Vec3& center, float radius, const QueryFilter& filter);

  // The first collider along the ray within maxDistance (m). `direction` need not be unit
  // length; a zero direction hits nothing. A ray that starts inside a collider does not hit it
  // from inside, but hits whatever lies beyond.
  std::optional<RaycastHit> raycast(const Vec3& origin, const Vec3& direction,
                                    float maxDistance = std::numeric_limits<float>::infinity(),
                                    uint32_t layerMask = kAllLayers,
                                    QueryTriggers triggers = QueryTriggers::Include);
  std::optional<RaycastHit> raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                    const QueryFilter& filter);
  // Every collider along the ray, nearest first.
  std::vector<RaycastHit> raycastAll(const Vec3& origin, const Vec3& direction,
                                     float maxDistance = std::numeric_limits<float>::infinity(),
                                     const QueryFilter& filter = {});

  // Stops (or restarts) collisions and trigger reports between two colliders; kept while both
  // exist, also across disabling. A collider that is part of a body with several colliders
  // ignores the other collider with the whole body.
  void ignoreCollision(Collider& a, Collider& b, bool ignore = true);
  bool isCollisionIgnored(const Collider& a, const Collider& b) const;

  // Takes the poses of objects that game code moved since the last step, now (queries after a
  // teleport in the same frame).
  void syncTransforms();

  // Step listeners run in the order they were added; a listener must remove itself before it
  // goes away.
  void addStepListener(PhysicsStepListener* listener);
  void removeStepListener(PhysicsStepListener* listener);

  size_t colliderCount() const;  ///< colliders in the world now
  size_t bodyCount() const;      ///< rigid bodies in the world now

  void physicsStep(Device& device, float stepSeconds) override;
  void shutdown(Device& device) override;

  // The Bullet side, for the physics' own sources (PhysicsWorld.h is not a public header).
  detail::PhysicsWorld& world() { return *world_; }

 private:
  std::unique_ptr<detail::PhysicsWorld> world_;
};

}  // namespace engine
