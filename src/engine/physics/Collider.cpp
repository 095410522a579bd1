/*
 * Ties a component's life to its place in the physics world: enabling adds it, disabling removes
 * it, and changes to trigger state or shape are passed on while it is there. `slot_->physics` is
 * the shared sign of membership; while it is null, setters just store values for later. Queries
 * flush the world first so that they see pending changes.
 */
#include "engine/physics/Collider.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/core/Scene.h"

namespace engine {

GameObject& Collision::gameObject() const { return collider->gameObject(); }

Collider::Collider() : slot_(std::make_unique<detail::ColliderSlot>()) {}

Collider::~Collider() {
  // Normally gone already (onDisable); the object's transform may be freed by now, so only the
  // Bullet side is undone here.
  if (slot_->physics) slot_->physics->world().removeCollider(*this, false);
}

void Collider::setIsTrigger(bool trigger) {
  if (isTrigger_ == trigger) return;
  isTrigger_ = trigger;
  // A trigger is its own object and a solid collider part of its body: place it anew.
  if (Physics* p = slot_->physics) {
    p->world().removeCollider(*this);
    p->world().addCollider(*this);
  }
}

void Collider::setCenter(const Vec3& center) {
  if (center_ == center) return;
  center_ = center;
  shapeChanged();
}

void Collider::setDimension(float& field, float value) {
  // Made positive before comparing, so setting -0.5 over 0.5 causes no rebuild.
  value = std::abs(value);
  if (value == field) return;
  field = value;
  shapeChanged();
}

void Collider::shapeChanged() {
  if (slot_->physics) slot_->physics->world().shapeChanged(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
  if (!slot_->physics) return detail::PhysicsWorld::bodyFor(*this);
  slot_->physics->world().flush();
  // Read again because the flush may have changed the slot. Without a world, the owner is looked
  // up from the objects.
  return slot_->physics ? slot_->body : detail::PhysicsWorld::bodyFor(*this);
}

bool Collider::inWorld() const {
  if (slot_->physics) slot_->physics->world().flush();
  // A collider has either its own Bullet object or a child index inside a body's compound shape.
  return slot_->physics && (slot_->object || slot_->childIndex >= 0);
}

const std::string& Collider::tag() const { return gameObject().tag(); }
bool Collider::compareTag(std::string_view tag) const { return gameObject().compareTag(tag); }

void Collider::onEnable() { Physics::of(device()).world().addCollider(*this); }

void Collider::onDisable() {
  if (slot_->physics) slot_->physics->world().removeCollider(*this);
}

void Collider::onDestroy() {
  // Found through the device, so it works even after `onDisable` has taken the collider out.
  if (Physics* p = device().subsystem<Physics>()) p->world().forget(*this);
}

void Collider::configure(const nlohmann::json& settings) {
  if (settings.contains("isTrigger")) setIsTrigger(settings["isTrigger"].get<bool>());
  setCenter(readVec3(settings, "center", center_));
}

}  // namespace engine
