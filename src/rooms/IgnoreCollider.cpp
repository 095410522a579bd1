/*
 * Pairs the object's own collider with another one at start and hands both to the physics. A
 * reference that is already set wins over the configured path.
 */
#include "rooms/IgnoreCollider.h"

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"

namespace rooms {

void IgnoreCollider::configure(const nlohmann::json& s) { otherColliderPath_ = s.value("otherCollider", otherColliderPath_); }

void IgnoreCollider::start() {
  if (!otherCollider && !otherColliderPath_.empty()) {
    engine::GameObject* other = gameObject().root()->find(otherColliderPath_);
    if (!other) other = world().find(otherColliderPath_);
    if (other) otherCollider = other->getComponent<engine::Collider>();
  }
  auto* own = getComponent<engine::Collider>();
  engine::Collider* other = otherCollider.get();
  // Either side can be missing: this object may have no collider, or the path may lead to no
  // collider. Then the log says which.
  if (!own || !other) {
    log().warn("{}: no collider pair to ignore (own {}, other '{}')", gameObject().name(), own != nullptr,
               otherColliderPath_);
    return;
  }
  engine::Physics::of(device()).ignoreCollision(*own, *other);
}

}  // namespace rooms
