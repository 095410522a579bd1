#pragma once
// The base of every collision shape on an object. A collider sits in the physics world while it
// is enabled on an active object:
//   - on an object with a Rigidbody, or below one, it is part of that body (several colliders of
//     one body form one compound shape; the nearest enabled Rigidbody up the parents owns it);
//   - with no Rigidbody on it or its parents it is static;
//   - a trigger (isTrigger) has no contact response: it reports enter, stay and exit to the
//     components of its object and of its body's object (see Physics.h), and it rides along
//     with its body when it has one.
// Sizes are in metres in the object's local space and follow the object's world scale.
// Disabling a collider (or its object) takes it out of the world at once: every trigger and
// contact it was part of reports its exit there and then.
#include <memory>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class btCollisionShape;

namespace engine {

class Physics;
class Rigidbody;

namespace detail {
struct ColliderSlot;
struct PhysicsWorld;
}  // namespace detail

class Collider : public Component {
 public:
  Collider();
  ~Collider() override;

  bool isTrigger() const { return isTrigger_; }
  void setIsTrigger(bool trigger);

  /// Offset of the shape from the object's origin, in the object's local space (m).
  const Vec3& center() const { return center_; }
  void setCenter(const Vec3& center);

  /// The body this collider belongs to, or null for a static collider.
  Rigidbody* attachedRigidbody() const;
  /// The collider is in the physics world now (enabled, on an active object, with a shape).
  bool inWorld() const;

  // Tags are the object's tag.
  const std::string& tag() const;
  bool compareTag(std::string_view tag) const;

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  void configure(const nlohmann::json& settings) override;

 protected:
  // The shape for an object of world scale `scale` (absolute values), centred on the shape's
  // own origin; null when the collider has nothing to collide with yet (an empty mesh).
  virtual std::unique_ptr<btCollisionShape> makeShape(const Vec3& scale) const = 0;
  // Where the shape's origin sits in the object's frame, scale applied (m).
  virtual Vec3 shapeOffset(const Vec3& scale) const { return center_ * scale; }
  // Volume of the shape (m^3), used to share a body's mass among its colliders.
  virtual float volume(const Vec3& /*scale*/) const { return 0; }
  // Static-only shapes (triangle meshes, terrain) cannot be part of a moving body.
  virtual bool movable() const { return true; }
  // The shape keeps the world's up axis whatever the object's rotation (the walking capsule).
  virtual bool upright() const { return false; }
  // Tells the physics that the shape's size changed; it is rebuilt before its next use.
  void shapeChanged();
  // Sets a dimension (m, made positive) and tells the physics when it changed.
  void setDimension(float& field, float value);

 private:
  friend struct detail::PhysicsWorld;
  friend class Physics;
  friend class Rigidbody;
  friend class CharacterController;
  bool isTrigger_ = false;
  Vec3 center_{0};
  std::unique_ptr<detail::ColliderSlot> slot_;
};

}  // namespace engine
