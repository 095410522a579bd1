#pragma once
// A walking capsule moved by game code rather than by forces. It stays upright (its axis is the
// world's y), collides with everything that is not a trigger, slides along what it hits, climbs
// steps up to stepOffset and slopes up to slopeLimit, and keeps skinWidth of air between itself
// and the surfaces it rests on or leans against. Dynamic bodies that run into it meet an
// immovable capsule; it does not push them. To triggers it is a collider like any other (its
// tag is its object's), and it never belongs to a Rigidbody.
//
// The capsule: centre at the object's position plus `center` (rotated with the object), total
// height `height`, radius `radius`, scaled with the object (radius by the larger of x and z).
#include <cstdint>
#include <functional>

#include "engine/core/Object.h"
#include "engine/physics/Collider.h"

namespace engine {

enum CollisionFlags : uint32_t {
  CollisionNone = 0,
  CollisionSides = 1u << 0,  ///< touched something beside the capsule
  CollisionAbove = 1u << 1,  ///< touched something on its upper cap
  CollisionBelow = 1u << 2,  ///< touched something on its lower cap: standing on ground
};

// One surface the controller touched while it moved.
struct ControllerColliderHit {
  Ref<Collider> collider;      ///< reads null once that collider is gone
  Vec3 point{0};               ///< world contact point (m)
  Vec3 normal{0, 1, 0};        ///< surface normal at the point, pointing towards the controller
  Vec3 moveDirection{0};       ///< unit direction of the motion that hit it
  float moveLength = 0;        ///< how far that motion had gone when it hit (m)
};

class CharacterController : public Collider {
  ENGINE_COMPONENT(CharacterController)
 public:
  float radius() const { return radius_; }
  void setRadius(float radius);
  float height() const { return height_; }
  void setHeight(float height);
  float slopeLimit() const { return slopeLimit_; }      ///< degrees from level
  void setSlopeLimit(float degrees) { slopeLimit_ = degrees; }
  float stepOffset() const { return stepOffset_; }      ///< m
  void setStepOffset(float metres) { stepOffset_ = metres < 0 ? 0 : metres; }
  float skinWidth() const { return skinWidth_; }        ///< m
  void setSkinWidth(float metres) { skinWidth_ = metres < 0.001f ? 0.001f : metres; }
  float minMoveDistance() const { return minMoveDistance_; }  ///< m; shorter moves do nothing
  void setMinMoveDistance(float metres) { minMoveDistance_ = metres < 0 ? 0 : metres; }

  // Moves by `motion` (m, world) with collision; returns where it touched. A disabled controller
  // does not move and returns CollisionNone. Motion is split into the upward part, the level
  // part (sliding along walls, stepping up small ledges) and the downward part; a controller that
  // stood on ground and does not move up follows the ground down by up to stepOffset, so walking
  // down a slope or a stair keeps it grounded.
  uint32_t move(const Vec3& motion);
  // Moves at `speed` (m/s; its y is ignored) for this frame's length (the step's inside a physics
  // step), falling under the physics' gravity while off the ground. Returns isGrounded().
  bool simpleMove(const Vec3& speed);

  bool isGrounded() const { return (flags_ & CollisionBelow) != 0; }
  uint32_t collisionFlags() const { return flags_; }
  // Velocity of the last move (m/s): how far it actually went over the frame's length.
  Vec3 velocity() const { return velocity_; }
  // The last surface touched by a move (kept until another is touched).
  const ControllerColliderHit& lastHit() const { return lastHit_; }
  // Called once for every surface a move touched, after the move (game code reads the tag of
  // what it walks on here).
  std::function<void(const ControllerColliderHit&)> onControllerColliderHit;

  // Settings: "radius", "height", "center": [x, y, z], "slopeLimit", "stepOffset", "skinWidth".
  void configure(const nlohmann::json& settings) override;

 protected:
  std::unique_ptr<btCollisionShape> makeShape(const Vec3& scale) const override;
  bool upright() const override { return true; }

 private:
  struct Mover;
  float radius_ = 0.5f, height_ = 2.0f;
  float slopeLimit_ = 45, stepOffset_ = 0.3f, skinWidth_ = 0.02f, minMoveDistance_ = 0;
  uint32_t flags_ = CollisionNone;
  Vec3 velocity_{0};
  float fallSpeed_ = 0;  // m/s downward speed that simpleMove builds up while in the air
  ControllerColliderHit lastHit_;
};

}  // namespace engine
