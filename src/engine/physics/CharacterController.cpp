/*
 * Moves an upright capsule through the Bullet world by sweeping it instead of simulating it.
 * `move` applies pending physics changes, packs the scaled capsule into a Mover and lets `run`
 * push it out of overlaps, then go up, level and down in that order. The resulting centre goes
 * back to both the Bullet object and the transform. Touches on the path taken become `flags_`,
 * from which the next move learns whether it starts on the ground. `simpleMove` keeps a fall speed
 * of its own and feeds it through `move`.
 */
#include "engine/physics/CharacterController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ContentFields.h"
#include "engine/core/Device.h"
#include <spdlog/spdlog.h>

#include "engine/physics/PhysicsWorld.h"

namespace engine {

using detail::ObjectInfo;
using detail::PhysicsWorld;
using detail::toBt;
using detail::toVec;

namespace {

constexpr Vec3 kUp{0, 1, 0};

// Radius and half the straight part of the capsule, scaled (m).
std::pair<float, float> scaledCapsule(float radius, float height, const Vec3& scale) {
  const float r = std::max(1e-3f, radius * std::max(scale.x, scale.z));
  // At least two radii, so the half length is never negative: radius 0.5 with height 2 gives 0.5,
  // with height 0.6 it gives 0.
  const float h = std::max(height * scale.y, 2 * r);
  return {r, (h - 2 * r) * 0.5f};
}

btTransform at(const Vec3& p) { return btTransform(btQuaternion::getIdentity(), toBt(p)); }

// The nearest solid surface a swept capsule meets, skipping the controller itself, triggers,
// ignored pairs and surfaces it moves away from or along.
struct SweepCallback : btCollisionWorld::ConvexResultCallback {
  SweepCallback(const PhysicsWorld& w, const Collider& me, const btCollisionObject* self, const btVector3& dir)
      : world(w), me(me), self(self), dir(dir) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o == self) return false;
    const ObjectInfo* info = PhysicsWorld::infoOf(o);
    if (!info || info->trigger) return false;
    return !(info->collider && world.isIgnored(me, *info->collider));
  }

  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
    // One object can carry several colliders, so the trigger and ignore checks are made again for
    // the very collider that was hit.
    Collider* c = world.colliderOf(r.m_hitCollisionObject, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1);
    if (!c || c->isTrigger() || world.isIgnored(me, *c)) return m_closestHitFraction;
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (n.length2() < 1e-12f) return m_closestHitFraction;
    n.normalize();
    // `dir` is a unit vector, so this drops surfaces that are parallel to the motion or face away
    // from it. Without it a capsule leaning on a wall could not slide along it or leave it.
    // Returning the old fraction keeps the search open for other hits.
    if (n.dot(dir) > -1e-3f) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    collider = c;
    normal = n;
    point = r.m_hitPointLocal;
    return r.m_hitFraction;
  }

  const PhysicsWorld& world;
  const Collider& me;
  const btCollisionObject* self;
  btVector3 dir;
  Collider* collider = nullptr;
  btVector3 normal{0, 1, 0}, point{0, 0, 0};
};

// The deepest overlap of the capsule where it stands, and the way out of it.
struct OverlapCallback : btCollisionWorld::ContactResultCallback {
  OverlapCallback(const PhysicsWorld& w, const Collider& me, const btCollisionObject* self)
      : world(w), me(me), self(self) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const ObjectInfo* info = PhysicsWorld::infoOf(o);
    return o != self && info && !info->trigger && !(info->collider && world.isIgnored(me, *info->collider));
  }

  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                           const btCollisionObjectWrapper* w1, int, int i1) override {
    const bool selfFirst = w0->getCollisionObject() == self;
    Collider* c = world.colliderOf(selfFirst ? w1->getCollisionObject() : w0->getCollisionObject(), selfFirst ? i1 : i0);
    if (!c || c->isTrigger() || world.isIgnored(me, *c)) return 0;
    // `deepest` starts at 0, so only negative distances, real overlaps, are taken; a contact 0.01
    // m apart changes nothing.
    if (cp.getDistance() < deepest) {
      deepest = cp.getDistance();
      // Bullet's normal points from the second object towards the first.
      out = selfFirst ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
    }
    return 0;
  }

  const PhysicsWorld& world;
  const Collider& me;
  const btCollisionObject* self;
  float deepest = 0;
  btVector3 out{0, 1, 0};
};

}  // namespace

// The working set of one `move` call. It borrows the world, object and shape by reference, so it
// must not outlive that call. `radius` and `half` are already scaled, `skin` is not.
struct CharacterController::Mover {
  struct Hit {
    bool found = false;
    float distance = 0;
    Vec3 normal{0, 1, 0};
    Vec3 point{0};
    Collider* collider = nullptr;
  };
  struct Result {
    std::vector<ControllerColliderHit> hits;
    uint32_t flags = CollisionNone;
  };

  CharacterController& cc;
  PhysicsWorld& world;
  btCollisionObject& self;
  btConvexShape& shape;
  float radius, half, skin, cosSlope;

  Hit sweep(const Vec3& from, const Vec3& dir, float length) const {
    if (length <= 1e-7f) return {};
    SweepCallback cb(world, cc, &self, toBt(dir));
    world.world.convexSweepTest(&shape, at(from), at(from + dir * length), cb, 0);
    if (!cb.collider) return {};
    // The hit fraction is relative to the sweep: 0.25 of a 2 m sweep is 0.5 m.
    return Hit{true, cb.m_closestHitFraction * length, toVec(cb.normal), toVec(cb.point), cb.collider};
  }

  // Notes a touch; where on the capsule it was decides the flag.
  void record(const Hit& h, const Vec3& start, const Vec3& dir, float travelled, Result& r) const {
    // The centre where contact happens, not where the skin stops the capsule. With the centre at 1
    // and `half` 0.5, a point at 0.2 is on the lower cap and one at 0.8 is on the side.
    const float centre = start.y + dir.y * h.distance;
    uint32_t flag = CollisionSides;
    if (h.point.y < centre - half - 1e-3f) flag = CollisionBelow;
    else if (h.point.y > centre + half + 1e-3f) flag = CollisionAbove;
    r.flags |= flag;
    r.hits.push_back(ControllerColliderHit{Ref<Collider>(h.collider), h.point, h.normal, dir, travelled});
  }

  // For a unit normal, y is the cosine of the slope's angle from level, so a limit of 45 degrees
  // needs about 0.707 or more.
  bool walkable(const Vec3& normal) const { return normal.y >= cosSlope; }

  // Moves by `delta`, sliding along what it meets. A level move treats slopes too steep to walk
  // as walls, so it never climbs them.
  Vec3 slide(Vec3 pos, const Vec3& delta, bool level, Result& r) const {
    Vec3 remaining = delta;
    Vec3 plane(0);
    bool havePlane = false;
    // Four surfaces at most; motion still left after the fourth is dropped.
    for (int i = 0; i < 4; ++i) {
      const float len = glm::length(remaining);
      if (len < 1e-6f) break;
      const Vec3 dir = remaining / len;
      // Looks a skin width past the end, so that the gap is also kept from a surface just beyond
      // the move.
      const Hit h = sweep(pos, dir, len + skin);
      if (!h.found) {
        pos += remaining;
        break;
      }
      // A wall met at 0.5 with a skin of 0.02 allows 0.48. One already closer than the skin gives
      // 0, not a step backwards.
      const float travel = std::clamp(h.distance - skin, 0.0f, len);
      record(h, pos, dir, travel, r);
      pos += dir * travel;
      Vec3 n = h.normal;
      if (level && !walkable(n)) {
        n.y = 0;
        const float l = glm::length(n);
        // The normal points almost straight up or down, which leaves no level direction to slide
        // in.
        if (l < 1e-4f) break;
        n /= l;
      }
      Vec3 rest = remaining - dir * travel;
      if (!havePlane) {
        // Removes the part that goes into the surface: (1, 0, 0) against normal (-0.6, 0, 0.8)
        // becomes (0.64, 0, 0.48).
        rest -= n * glm::dot(rest, n);
        havePlane = true;
      } else {
        // A second surface: go along the crease of the two, or stop in a corner.
        Vec3 crease = glm::cross(plane, n);
        const float cl = glm::length(crease);
        // Nearly parallel normals have no usable crease, so they are treated as a single surface.
        // Between two upright walls the crease is vertical, a level rest projects to nothing on
        // it, and the check below ends the move.
        if (cl > 1e-3f) {
          crease /= cl;
          rest = crease * glm::dot(rest, crease);
        } else {
          rest -= n * glm::dot(rest, n);
        }
      }
      plane = n;
      // Compared with the original motion, not the last leg, so the capsule cannot bounce back and
      // forth in a corner.
      if (glm::dot(rest, delta) <= 1e-9f) break;
      remaining = rest;
    }
    return pos;
  }

  // Pushes the capsule out of whatever moved into it since the last move.
  Vec3 depenetrate(Vec3 pos) const {
    for (int i = 0; i < 4; ++i) {
      // The contact test reads the pose from the live object, so each trial position is written
      // there; `move` sets the final pose afterwards. Several passes are made because leaving one
      // overlap can cause another.
      self.setWorldTransform(at(pos));
      OverlapCallback cb(world, cc, &self);
      world.world.contactTest(&self, cb);
      if (cb.deepest > -1e-4f) break;
      pos += toVec(cb.out) * (-cb.deepest + 1e-4f);
    }
    return pos;
  }

  Vec3 run(Vec3 pos, const Vec3& motion, bool wasGrounded, float stepOffset, Result& r) const {
    pos = depenetrate(pos);
    // Upward motion goes first, so that the level part starts from the height gained.
    if (motion.y > 0) pos = slide(pos, Vec3(0, motion.y, 0), false, r);

    const Vec3 level(motion.x, 0, motion.z);
    if (glm::length(level) > 1e-7f) {
      Result flat;
      const Vec3 p1 = slide(pos, level, true, flat);
      bool stepped = false;
      // Captures `pos` by reference, so `pos` must stay at the start of the level part until one
      // of the two paths is chosen.
      auto gain = [&](const Vec3& p) { return glm::length(Vec2(p.x - pos.x, p.z - pos.z)); };
      if (stepOffset > 0 && wasGrounded && motion.y <= 0 && gain(p1) < glm::length(level) - 1e-4f) {
        // Try the same move from stepOffset higher. A probe a radius further on must find
        // ground it can stand on, so that a step's top counts and a steep slope does not.
        Result up, probe;
        const Hit roof = sweep(pos, kUp, stepOffset + skin);
        // A roof 0.2 above with a skin of 0.02 limits the rise to 0.18, even if stepOffset is
        // larger.
        const float rise = roof.found ? std::clamp(roof.distance - skin, 0.0f, stepOffset) : stepOffset;
        const Vec3 raised = pos + kUp * rise;
        const Vec3 reach = glm::normalize(level) * (glm::length(level) + radius);
        const Vec3 q = slide(raised, reach, true, probe);
        const Hit top = sweep(q, -kUp, rise + skin);
        if (top.found && walkable(top.normal) && gain(q) > gain(p1) + 1e-4f) {
          // The probe only decides whether to step. The real move is made again at its proper
          // length, and the probe's touches are never reported.
          const Vec3 p2 = slide(raised, level, true, up);
          const Hit ground = sweep(p2, -kUp, rise + skin);
          // Comes down by no more than the rise. If no ground is that near, the downward part
          // below carries on from there.
          const float fall = ground.found ? std::clamp(ground.distance - skin, 0.0f, rise) : rise;
          const Vec3 p3 = p2 - kUp * fall;
          if (gain(p3) > gain(p1) + 1e-4f) {
            if (ground.found) record(ground, p2, -kUp, fall, up);
            pos = p3;
            r.hits.insert(r.hits.end(), up.hits.begin(), up.hits.end());
            r.flags |= up.flags;
            stepped = true;
          }
        }
      }
      if (!stepped) {
        pos = p1;
        r.hits.insert(r.hits.end(), flat.hits.begin(), flat.hits.end());
        r.flags |= flat.flags;
      }
    }

    const float down = std::max(0.0f, -motion.y);
    // Falling 0.01 with a stepOffset of 0.3 looks 0.31 down, plus the skin. If nothing is found,
    // only the 0.01 is travelled.
    const float snap = wasGrounded && motion.y <= 0 ? stepOffset : 0.0f;
    if (down + snap > 0) {
      const Hit h = sweep(pos, -kUp, down + snap + skin);
      const float travel = h.found ? std::clamp(h.distance - skin, 0.0f, down + snap) : down;
      // Ground beyond the actual fall is followed only if it can be stood on; a steep slope down
      // there does not pull the capsule to it.
      if (h.found && (travel <= down || walkable(h.normal))) {
        record(h, pos, -kUp, travel, r);
        pos.y -= travel;
        if (!walkable(h.normal) && travel < down) {
          // Landed on a slope too steep to stand on: the rest of the fall slides down it.
          Vec3 rest(0, -(down - travel), 0);
          // With 0.2 of fall left on normal (0.8, 0.6, 0), the rest becomes (0.096, -0.128, 0),
          // along the slope.
          rest -= h.normal * glm::dot(rest, h.normal);
          pos = slide(pos, rest, false, r);
        }
      } else {
        pos.y -= down;
      }
    }
    return pos;
  }
};

void CharacterController::setRadius(float radius) { setDimension(radius_, radius); }

void CharacterController::setHeight(float height) { setDimension(height_, height); }

std::unique_ptr<btCollisionShape> CharacterController::makeShape(const Vec3& scale) const {
  const auto [r, half] = scaledCapsule(radius_, height_, scale);
  return std::make_unique<btCapsuleShape>(r, 2 * half);
}

uint32_t CharacterController::move(const Vec3& motion) {
  detail::ColliderSlot& s = *slot_;
  if (!isActiveAndEnabled() || !s.physics) return CollisionNone;
  PhysicsWorld& w = s.physics->world();
  // Must come before the checks and the Mover, which use the object and shape as they stand after
  // pending changes.
  w.flush();
  if (!s.object || !s.shape) return CollisionNone;
  if (!detail::finite(motion)) {
    log().error("CharacterController.move on {}: the motion is not a number", gameObject().name());
    return CollisionNone;
  }
  // Too short a move leaves everything as it was and reports the previous move's flags.
  if (glm::length(motion) < minMoveDistance_) return flags_;

  Transform& t = transform();
  const Vec3 start = t.position();
  const Quat rotation = t.rotation();
  const Vec3 scale = glm::abs(t.lossyScale());
  // The offset takes the signed scale, so a mirrored object mirrors its centre, while the
  // capsule's size uses absolute values.
  const Vec3 offset = rotation * shapeOffset(t.lossyScale());
  const auto [r, half] = scaledCapsule(radius_, height_, scale);
  const float cosSlope = std::cos(glm::radians(std::clamp(slopeLimit_, 0.0f, 90.0f)));
  Mover mover{*this, w, *s.object, static_cast<btConvexShape&>(*s.shape), r, half, skinWidth_, cosSlope};

  Mover::Result result;
  const Vec3 centre = mover.run(start + offset, motion, isGrounded(), stepOffset_, result);

  s.object->setWorldTransform(at(centre));
  // Refreshes the broadphase bounds, so the capsule can be found at its new place without waiting
  // for a simulation step.
  w.world.updateSingleAabb(s.object.get());
  t.setPosition(centre - offset);
  s.pose = detail::worldPose(gameObject());

  const float dt = device().time().deltaTime();
  // Measured from the transform, so pushes out of overlaps count too; a zero frame length gives
  // zero velocity.
  velocity_ = dt > 0 ? (t.position() - start) / dt : Vec3(0);
  flags_ = result.flags;
  if (!result.hits.empty()) lastHit_ = result.hits.back();
  // Handlers run last, when the position, flags, velocity and last hit are already up to date.
  if (onControllerColliderHit)
    for (const ControllerColliderHit& hit : result.hits) onControllerColliderHit(hit);
  return flags_;
}

bool CharacterController::simpleMove(const Vec3& speed) {
  if (!isActiveAndEnabled() || !slot_->physics) return false;
  const float dt = device().time().deltaTime();
  // On the ground the fall starts afresh each frame, but still gets one frame of gravity. At -9.81
  // and 0.02 s that is 0.1962 m/s, or about 0.004 m down, enough to keep looking for ground.
  if (isGrounded()) fallSpeed_ = 0;
  fallSpeed_ -= slot_->physics->gravity().y * dt;
  move(Vec3(speed.x * dt, -fallSpeed_ * dt, speed.z * dt));
  if (isGrounded()) fallSpeed_ = 0;
  return isGrounded();
}

void CharacterController::configure(const nlohmann::json& settings) {
  Collider::configure(settings);
  static const ContentFields<CharacterController> fields{
      {"radius", &CharacterController::setRadius},         {"height", &CharacterController::setHeight},
      {"slopeLimit", &CharacterController::setSlopeLimit}, {"stepOffset", &CharacterController::setStepOffset},
      {"skinWidth", &CharacterController::setSkinWidth}};
  fields.read(settings, *this);
}

}  // namespace engine
