/*
 * Turns the edge lengths and the object's scale into a Bullet box and a volume, asking for a
 * rebuild only when the stored size really changes.
 */
#include "engine/physics/BoxCollider.h"

#include <algorithm>

#include "engine/physics/PhysicsWorld.h"
#include "engine/core/Scene.h"

namespace engine {

void BoxCollider::setSize(const Vec3& size) {
  const Vec3 s = glm::abs(size);
  if (s == size_) return;
  size_ = s;
  shapeChanged();
}

void BoxCollider::configure(const nlohmann::json& settings) {
  Collider::configure(settings);
  setSize(readVec3(settings, "size", size_));
}

std::unique_ptr<btCollisionShape> BoxCollider::makeShape(const Vec3& scale) const {
  // Bullet takes half extents: edge 2 at scale 3 gives 3. The floor keeps a flat box from having
  // zero thickness.
  const Vec3 half = glm::max(size_ * scale * 0.5f, Vec3(1e-4f));
  auto box = std::make_unique<btBoxShape>(detail::toBt(half));
  // Bullet keeps its margin inside the box; thin boxes need a thinner one.
  box->setMargin(std::min(0.04f, 0.5f * std::min({half.x, half.y, half.z})));
  return box;
}

float BoxCollider::volume(const Vec3& scale) const {
  const Vec3 s = size_ * scale;
  return s.x * s.y * s.z;
}

}  // namespace engine
