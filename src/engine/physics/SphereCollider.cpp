/*
 * Builds the Bullet sphere and computes the volume, both from the radius after the object's scale
 * is applied.
 */
#include "engine/physics/SphereCollider.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {
// A sphere stays round under an uneven scale: radius 0.5 with scale (1, 3, 2) gives 1.5.
float scaledRadius(float radius, const Vec3& scale) { return radius * std::max({scale.x, scale.y, scale.z}); }
}  // namespace

void SphereCollider::setRadius(float radius) { setDimension(radius_, radius); }

void SphereCollider::configure(const nlohmann::json& settings) {
  Collider::configure(settings);
  if (settings.contains("radius")) setRadius(settings["radius"].get<float>());
}

std::unique_ptr<btCollisionShape> SphereCollider::makeShape(const Vec3& scale) const {
  // The floor of 1e-4 m keeps a zero radius or scale from producing an empty sphere.
  return std::make_unique<btSphereShape>(std::max(1e-4f, scaledRadius(radius_, scale)));
}

float SphereCollider::volume(const Vec3& scale) const {
  const float r = scaledRadius(radius_, scale);
  return 4.0f / 3.0f * float(M_PI) * r * r * r;
}

}  // namespace engine
