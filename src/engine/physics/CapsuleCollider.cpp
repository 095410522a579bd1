/*
 * Builds a Bullet capsule along one of the three local axes and works out its volume. Both go
 * through the same scaling helper, so the shape and the mass share derived from it agree. Setters
 * that change a value have the shape rebuilt.
 */
#include "engine/physics/CapsuleCollider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {
// Radius and length of the straight part between the caps, scaled (m).
std::pair<float, float> scaledCapsule(float radius, float height, CapsuleDirection direction, const Vec3& scale) {
  const int axis = int(direction);
  const float along = scale[axis];
  // The modulo picks the two axes other than `axis`: for Y (1) they are 2 and 0. The larger scale
  // wins, since the caps must stay round.
  const float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
  const float r = std::max(1e-4f, radius * across);
  // Bullet's capsule height leaves out the caps: radius 0.5 and height 2 at scale 1 give 1.
  return {r, std::max(0.0f, height * along - 2 * r)};
}
}  // namespace

void CapsuleCollider::setRadius(float radius) { setDimension(radius_, radius); }

void CapsuleCollider::setHeight(float height) { setDimension(height_, height); }

void CapsuleCollider::setDirection(CapsuleDirection direction) {
  if (direction == direction_) return;
  direction_ = direction;
  shapeChanged();
}

void CapsuleCollider::configure(const nlohmann::json& settings) {
  Collider::configure(settings);
  if (settings.contains("radius")) setRadius(settings["radius"].get<float>());
  if (settings.contains("height")) setHeight(settings["height"].get<float>());
  if (settings.contains("direction")) {
    const int d = settings["direction"].get<int>();
    // Checked before the cast because the value later indexes the scale vector.
    if (d < 0 || d > 2) throw SceneError("'direction' must be 0 (x), 1 (y) or 2 (z)");
    setDirection(CapsuleDirection(d));
  }
}

std::unique_ptr<btCollisionShape> CapsuleCollider::makeShape(const Vec3& scale) const {
  const auto [r, straight] = scaledCapsule(radius_, height_, direction_, scale);
  switch (direction_) {
    case CapsuleDirection::X: return std::make_unique<btCapsuleShapeX>(r, straight);
    case CapsuleDirection::Z: return std::make_unique<btCapsuleShapeZ>(r, straight);
    default: return std::make_unique<btCapsuleShape>(r, straight);
  }
}

float CapsuleCollider::volume(const Vec3& scale) const {
  const auto [r, straight] = scaledCapsule(radius_, height_, direction_, scale);
  // A cylinder plus the one full sphere that the two caps make together.
  return float(M_PI) * r * r * (straight + 4.0f / 3.0f * r);
}

}  // namespace engine
