/*
 * Answers ray and sphere queries against a Bullet collision world and hands the other calls
 * (gravity, ignored pairs, step listeners, stepping, shutdown) to PhysicsWorld. The queries and
 * counts flush the world first, so colliders and bodies still pending are built before Bullet is
 * asked. The raycasts all end in castRay, which collects hits in a RayCallback, while
 * overlapSphere runs a contact test with a temporary sphere. Both callbacks filter twice: by
 * Bullet object before the exact test, then by collider once the hit's child index is known.
 */
#include "engine/physics/Physics.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/TerrainCollider.h"
#include "engine/physics/WheelCollider.h"

namespace engine {

using detail::PhysicsWorld;
using detail::toBt;
using detail::toVec;

namespace {

// Bullet's ray tests lose precision over very long rays: an endless ray ends just past the far
// corner of everything in the world.
float reachableLength(PhysicsWorld& w, const Vec3& origin, float maxDistance) {
  // Finds the farthest of the eight corners of the broadphase's box. The bits of i pick the low or
  // high side of each axis: i = 5 (binary 101) is high x, low y, high z.
  btVector3 lo, hi;
  w.broadphase.getBroadphaseAabb(lo, hi);
  float far = 0;
  for (int i = 0; i < 8; ++i) {
    const Vec3 corner(i & 1 ? hi.x() : lo.x(), i & 2 ? hi.y() : lo.y(), i & 4 ? hi.z() : lo.z());
    far = std::max(far, glm::length(corner - origin));
  }
  // The extra metre keeps a surface at the farthest corner within the ray. With far = 200, an
  // infinite maxDistance gives 201 m and a maxDistance of 50 stays 50.
  return std::min(maxDistance, far + 1.0f);
}

struct RayCallback : btCollisionWorld::RayResultCallback {
  RayCallback(const PhysicsWorld& w, const QueryFilter& f, const Vec3& from, const Vec3& dir, float length, bool all)
      : world(w), filter(f), origin(from), direction(dir), length(length), all(all) {
    // Tests convex shapes with Bullet's GJK convex cast in place of its default sub-simplex one.
    m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  }

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    // A body's compound can hold children on different layers, so this early test cannot judge
    // them; addSingleResult does so for the child that was hit.
    return world.acceptsObject(filter, static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    // For a compound, Bullet reports the child's number as m_triangleIndex, and colliderOf turns
    // it into a collider. Simple shapes carry no shape info, hence the -1.
    Collider* c = world.colliderOf(r.m_collisionObject, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1);
    // Returning the fraction unchanged drops this hit without shortening the ray, so whatever lies
    // behind a rejected collider can still be found.
    if (!c || !world.accepts(filter, *c)) return m_closestHitFraction;
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    Vec3 normal = toVec(n);
    if (glm::length(normal) > 1e-9f) normal = glm::normalize(normal);
    // A ray going down (0, -1, 0) with a normal of (0, -1, 0) has a dot product of 1, so the
    // normal becomes (0, 1, 0) and faces the origin.
    if (glm::dot(normal, direction) > 0) normal = -normal;
    RaycastHit hit;
    hit.collider = c;
    // The fraction runs from 0 to 1 over the cast length: 0.25 of 201 m is 50.25 m. It is a
    // distance in metres only because direction has unit length.
    hit.distance = r.m_hitFraction * length;
    hit.point = origin + direction * hit.distance;
    hit.normal = normal;
    m_collisionObject = r.m_collisionObject;
    // With all set, the closest fraction keeps its starting value, so Bullet does not cut off
    // objects behind the first hit.
    if (all) {
      hits.push_back(hit);
      return m_closestHitFraction;
    }
    // Shrinking the fraction lets Bullet skip anything farther away, and hits never holds more
    // than the nearest one so far.
    m_closestHitFraction = r.m_hitFraction;
    hits.assign(1, hit);
    return r.m_hitFraction;
  }

  // World and filter are references, so the callback must not outlive the castRay call that made
  // it.
  const PhysicsWorld& world;
  const QueryFilter& filter;
  Vec3 origin, direction;
  float length;
  bool all;
  std::vector<RaycastHit> hits;
};

std::vector<RaycastHit> castRay(PhysicsWorld& w, const Vec3& origin, const Vec3& direction, float maxDistance,
                                const QueryFilter& filter, bool all) {
  w.flush();
  const float len = glm::length(direction);
  // The negated comparisons also catch NaN. An infinite maxDistance passes, because
  // reachableLength cuts it down afterwards.
  if (!(len > 1e-9f) || !(maxDistance > 0) || !std::isfinite(len) || !detail::finite(origin)) return {};
  const Vec3 dir = direction / len;
  const float length = reachableLength(w, origin, maxDistance);
  RayCallback cb(w, filter, origin, dir, length, all);
  w.world.rayTest(toBt(origin), toBt(origin + dir * length), cb);
  // Bullet reports hits in the order it visits objects, not by distance.
  std::sort(cb.hits.begin(), cb.hits.end(),
            [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  return cb.hits;
}

}  // namespace

Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
// Unlike rigidbody(), this needs a hit that has a collider.
GameObject& RaycastHit::gameObject() const { return collider->gameObject(); }

Physics::Physics(Device& device) : world_(std::make_unique<PhysicsWorld>(device, *this)) {}

// Defined here because the unique_ptr can only destroy a PhysicsWorld where its full type is
// known.
Physics::~Physics() = default;

Physics& Physics::of(Device& device) {
  if (auto* existing = device.subsystem<Physics>()) return *existing;
  return device.addSubsystem(std::make_unique<Physics>(device));
}

void Physics::registerComponentTypes() {
  ComponentTypes::add<Rigidbody>();
  ComponentTypes::add<BoxCollider>();
  ComponentTypes::add<SphereCollider>();
  ComponentTypes::add<CapsuleCollider>();
  ComponentTypes::add<MeshCollider>();
  ComponentTypes::add<TerrainCollider>();
  ComponentTypes::add<CharacterController>();
  ComponentTypes::add<WheelCollider>();
}

Vec3 Physics::gravity() const { return toVec(world_->world.getGravity()); }
// Bullet passes the new value on to its bodies but skips those flagged BT_DISABLE_WORLD_GRAVITY,
// which applyBodyProperties sets on kinematic bodies and on those without gravity.
void Physics::setGravity(const Vec3& g) { world_->world.setGravity(toBt(g)); }

std::vector<Collider*> Physics::overlapSphere(const Vec3& center, float radius, uint32_t layerMask,
                                              QueryTriggers triggers) {
  return overlapSphere(center, radius, QueryFilter{layerMask, triggers, nullptr});
}

std::vector<Collider*> Physics::overlapSphere(const Vec3& center, float radius, const QueryFilter& filter) {
  PhysicsWorld& w = *world_;
  w.flush();
  // A radius of zero is allowed and tests a point; a negative, infinite or NaN radius finds
  // nothing.
  if (!(radius >= 0) || !std::isfinite(radius) || !detail::finite(center)) return {};
  btSphereShape sphere(radius);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(center)));

  struct Callback : btCollisionWorld::ContactResultCallback {
    Callback(const PhysicsWorld& w, const QueryFilter& f, const btCollisionObject* p) : world(w), filter(f), probe(p) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      return world.acceptsObject(filter, static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
      // Bullet also reports near misses: a distance of 0.01 is a gap and is dropped, while 0 or
      // -0.2 means touching or overlapping.
      if (cp.getDistance() > 0) return 0;
      // The probe can be on either side of the result. The other side's index is the one that
      // names the compound child.
      const bool first = w0->getCollisionObject() == probe;
      Collider* c = world.colliderOf(first ? w1->getCollisionObject() : w0->getCollisionObject(), first ? i1 : i0);
      if (c && world.accepts(filter, *c)) found.push_back(c);
      return 0;
    }
    const PhysicsWorld& world;
    const QueryFilter& filter;
    const btCollisionObject* probe;
    std::vector<Collider*> found;
  } cb(w, filter, &probe);
  w.world.contactTest(&probe, cb);

  std::vector<Collider*>& out = cb.found;
  // A collider appears once per contact point. Sorting by id puts the repeats side by side for
  // unique and gives the promised order.
  std::sort(out.begin(), out.end(), [](const Collider* a, const Collider* b) { return a->instanceId() < b->instanceId(); });
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::optional<RaycastHit> Physics::raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                           uint32_t layerMask, QueryTriggers triggers) {
  return raycast(origin, direction, maxDistance, QueryFilter{layerMask, triggers, nullptr});
}

std::optional<RaycastHit> Physics::raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                           const QueryFilter& filter) {
  auto hits = castRay(*world_, origin, direction, maxDistance, filter, false);
  if (hits.empty()) return std::nullopt;
  return hits.front();
}

std::vector<RaycastHit> Physics::raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                            const QueryFilter& filter) {
  return castRay(*world_, origin, direction, maxDistance, filter, true);
}

void Physics::ignoreCollision(Collider& a, Collider& b, bool ignore) {
  if (&a == &b) return;
  uint64_t x = a.instanceId(), y = b.instanceId();
  // The smaller id goes first, so (7, 3) and (3, 7) are one entry; isIgnored orders its lookup the
  // same way.
  if (x > y) std::swap(x, y);
  PhysicsWorld& w = *world_;
  // Asking for the state a pair already has changes nothing, and the Bullet pairs are then left
  // alone.
  const bool changed = ignore ? w.ignored.insert({x, y}).second : w.ignored.erase({x, y}) > 0;
  if (!changed) return;
  // Pairs are filtered when they form: make the two objects' pairs form again.
  for (const Collider* c : {&a, &b})
    if (btCollisionObject* object = w.objectOf(*c))
      if (object->getBroadphaseHandle()) w.world.refreshBroadphaseProxy(object);
}

bool Physics::isCollisionIgnored(const Collider& a, const Collider& b) const { return world_->isIgnored(a, b); }

void Physics::syncTransforms() { world_->syncTransforms(); }

void Physics::addStepListener(PhysicsStepListener* listener) {
  auto& l = world_->listeners;
  if (listener && std::find(l.begin(), l.end(), listener) == l.end()) l.push_back(listener);
}

void Physics::removeStepListener(PhysicsStepListener* listener) {
  auto& l = world_->listeners;
  // A listener may call this from beforeSimulation: step() walks a copy of the list and checks
  // that each one is still registered.
  l.erase(std::remove(l.begin(), l.end(), listener), l.end());
}

size_t Physics::colliderCount() const {
  world_->flush();
  return std::count_if(world_->colliders.begin(), world_->colliders.end(),
                       [](const Collider* c) { return c->inWorld(); });
}

size_t Physics::bodyCount() const {
  world_->flush();
  // A registered body has no Bullet body while its pose is not finite, so the size of the list
  // would count too many.
  return std::count_if(world_->bodies.begin(), world_->bodies.end(),
                       [](const Rigidbody* b) { return b->slot_->rigid != nullptr; });
}

void Physics::physicsStep(Device&, float stepSeconds) { world_->step(stepSeconds); }

// The world's destructor calls detachAll again, which then finds empty lists unless something was
// added since.
void Physics::shutdown(Device&) { world_->detachAll(); }

}  // namespace engine
