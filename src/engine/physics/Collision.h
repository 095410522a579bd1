#pragma once
// What a collision report carries: the other collider, the points where the two touch, and how
// fast they met. A report is made for one side of a pair: "this" is the collider whose object
// hears it, "other" the one it touched.
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;

struct ContactPoint {
  Vec3 point{0};         ///< world position of the contact (m), midway between the two surfaces
  Vec3 normal{0, 1, 0};  ///< unit normal pointing from the other collider towards this one
  float separation = 0;  ///< distance between the surfaces (m); negative while they overlap
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

struct Collision {
  Collider* thisCollider = nullptr;
  Collider* collider = nullptr;    ///< the other collider
  Rigidbody* rigidbody = nullptr;  ///< the other collider's body; null for a static collider
  std::vector<ContactPoint> contacts;  ///< empty in an exit report
  Vec3 normal{0, 1, 0};  ///< mean of the contact normals (from the other towards this), unit
  // Velocity of this collider's body minus the other's (m/s): at the start of the step in which
  // they met for an enter report, at the end of the step for an exit report.
  Vec3 relativeVelocity{0};

  GameObject& gameObject() const;  ///< the other collider's object
};

}  // namespace engine
