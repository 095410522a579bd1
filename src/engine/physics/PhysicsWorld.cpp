/*
 * Keeps a Bullet world in step with the engine's colliders and rigid bodies. A collider is either
 * a collision object of its own (without a body, or as a trigger riding on one) or a child in its
 * body's compound shape; place() decides which. Many changes only set marks (waiting, dirtyShapes,
 * dirtyBodies, attachmentsDirty) that flush() works off, so it has to run before Bullet is stepped
 * or queried. step() flushes, takes the transforms, runs the listeners, advances Bullet, writes
 * poses back and compares contacts. Bullet holds raw pointers to shapes and slot data, which
 * therefore must outlive their use there.
 */
#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionShapes/btEmptyShape.h>

#include <algorithm>
#include <cmath>
#include <exception>

#include <spdlog/spdlog.h>

#include "engine/core/Scene.h"

#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace engine::detail {

namespace {

constexpr float kPoseTolerance = 1e-5f;

// Shapes are built with positive, non-zero sizes: a scale of (-2, 0, 1) becomes (2, 0.000001, 1).
Vec3 absScale(const Vec3& s) {
  auto a = [](float v) { return std::max(std::abs(v), 1e-6f); };
  return {a(s.x), a(s.y), a(s.z)};
}

bool isController(const Collider& c) { return dynamic_cast<const CharacterController*>(&c) != nullptr; }

std::vector<const GameObject*> ancestors(const GameObject& object) {
  std::vector<const GameObject*> chain;
  for (const GameObject* p = object.parent(); p; p = p->parent()) chain.push_back(p);
  return chain;
}

// Compares the parents with the chain stored at the last placement, without building a new list.
// The final test catches a chain that became shorter.
bool chainChanged(const GameObject& object, const std::vector<const GameObject*>& chain) {
  size_t i = 0;
  for (const GameObject* p = object.parent(); p; p = p->parent(), ++i)
    if (i >= chain.size() || chain[i] != p) return true;
  return i != chain.size();
}

// Removes `item` from a list kept in any order; `index` is where each item sits in it.
template <class T, class IndexOf>
void swapRemove(std::vector<T*>& list, T* item, IndexOf indexOf) {
  // Fills the gap with the last item instead of shifting: removing A from [A, B, C] leaves [C, B]
  // with C's index set to 0. Removing the last item just writes it onto itself before the pop.
  const size_t at = indexOf(*item);
  T* last = list.back();
  list[at] = last;
  indexOf(*last) = at;
  list.pop_back();
}

bool nearlyEqual(const btTransform& a, const btTransform& b) {
  if ((a.getOrigin() - b.getOrigin()).length2() > kPoseTolerance * kPoseTolerance) return false;
  const btQuaternion qa = a.getRotation(), qb = b.getRotation();
  // q and -q are the same rotation, so a dot product near -1 counts as equal too.
  return std::abs(std::abs(qa.dot(qb)) - 1.0f) < kPoseTolerance;
}

}  // namespace

// An upright collider's shape ignores the object's rotation, but its offset still turns with the
// object.
btTransform PhysicsWorld::shapePose(const Collider& c, const Pose& p) {
  return btTransform(c.upright() ? btQuaternion::getIdentity() : toBt(p.rotation),
                     toBt(p.position + p.rotation * c.shapeOffset(p.scale)));
}

Pose worldPose(const GameObject& object) {
  const Transform& t = object.transform();
  return {t.position(), t.rotation(), t.lossyScale()};
}

// Bullet asks this when the bounds of two objects start to overlap and then keeps the pair. A
// later change of the answer needs the pair formed again, as ignoreCollision does.
bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
  auto* oa = static_cast<const btCollisionObject*>(a->m_clientObject);
  auto* ob = static_cast<const btCollisionObject*>(b->m_clientObject);
  const ObjectInfo* ia = PhysicsWorld::infoOf(oa);
  const ObjectInfo* ib = PhysicsWorld::infoOf(ob);
  if (!ia || !ib) return false;
  if (ia->body && ia->body == ib->body) return false;
  if (ia->kind == BodyKind::Static && ib->kind == BodyKind::Static) return false;
  const bool trigger = ia->trigger || ib->trigger;
  // Solid pairs need a dynamic side, so a kinematic platform against a static wall is dropped. If
  // either is a trigger, the same pair is kept for its reports.
  if (!trigger && ia->kind != BodyKind::Dynamic && ib->kind != BodyKind::Dynamic) return false;
  return !world->objectsIgnored(oa, ob);
}

PhysicsWorld::PhysicsWorld(Device& d, Physics& o) : device(d), owner(o) {
  world.setGravity(btVector3(0, -9.81f, 0));
  // Static objects keep their bounds until they move (updateSingleAabb); only active ones are
  // refreshed every step.
  world.setForceUpdateAllAabbs(false);
  filter.world = this;
  // Set before any object is added, since pairs are filtered as they form.
  world.getPairCache()->setOverlapFilterCallback(&filter);
}

PhysicsWorld::~PhysicsWorld() { detachAll(); }

// Empties the world without reporting exits. Slots are cleared too, so colliders and bodies that
// live on no longer refer to this physics.
void PhysicsWorld::detachAll() {
  for (Collider* c : colliders) {
    ColliderSlot& s = *c->slot_;
    // The object leaves the world before it is destroyed, because Bullet keeps a plain pointer to
    // it.
    if (s.object) world.removeCollisionObject(s.object.get());
    s.object.reset();
    s.physics = nullptr;
    s.body = nullptr;
    s.childIndex = -1;
  }
  for (Rigidbody* b : bodies) {
    BodySlot& s = *b->slot_;
    if (s.rigid) world.removeRigidBody(s.rigid.get());
    s.rigid.reset();
    s.physics = nullptr;
    s.children.clear();
    s.riders.clear();
  }
  colliders.clear();
  bodies.clear();
  waiting.clear();
  pairs.clear();
  listeners.clear();
}

// ---- lookups ----

const ObjectInfo* PhysicsWorld::infoOf(const btCollisionObject* object) {
  return object ? static_cast<const ObjectInfo*>(object->getUserPointer()) : nullptr;
}

Collider* PhysicsWorld::colliderOf(const btCollisionObject* object, int childIndex) const {
  const ObjectInfo* info = infoOf(object);
  if (!info) return nullptr;
  if (info->collider) return info->collider;
  if (!info->body) return nullptr;
  // Compound children are added in the order of this list, so the child index is also the list
  // index: with {A, B}, index 1 is B. An index of -1 is only clear when there is a single child.
  const auto& children = info->body->slot_->children;
  if (childIndex >= 0 && childIndex < int(children.size())) return children[size_t(childIndex)];
  return children.size() == 1 ? children[0] : nullptr;
}

// Searches from the collider's own object upwards, so the nearest active body wins and an inactive
// one lets an outer body take over. Controllers never join a body.
Rigidbody* PhysicsWorld::bodyFor(const Collider& c) {
  if (isController(c)) return nullptr;
  for (GameObject* g = &c.gameObject(); g; g = g->parent())
    for (Rigidbody* b : g->getComponents<Rigidbody>())
      if (b->isActiveAndEnabled()) return b;
  return nullptr;
}

btCollisionObject* PhysicsWorld::objectOf(const Collider& c) const {
  const ColliderSlot& s = *c.slot_;
  if (s.object) return s.object.get();
  // A compound child is represented by its body's object, once that has been built.
  if (s.childIndex >= 0 && s.body && s.body->slot_->rigid) return s.body->slot_->rigid.get();
  return nullptr;
}

bool PhysicsWorld::isIgnored(const Collider& a, const Collider& b) const {
  if (ignored.empty()) return false;
  uint64_t x = a.instanceId(), y = b.instanceId();
  if (x > y) std::swap(x, y);
  return ignored.count({x, y}) != 0;
}

// Bullet pairs whole objects, so one ignored pair of colliders makes both objects ignore each
// other. Both objects must carry an ObjectInfo; needBroadphaseCollision has checked that.
bool PhysicsWorld::objectsIgnored(const btCollisionObject* a, const btCollisionObject* b) const {
  if (ignored.empty()) return false;
  auto collidersOf = [](const ObjectInfo* info) {
    std::vector<const Collider*> out;
    if (info->collider) out.push_back(info->collider);
    else if (info->body) out.assign(info->body->slot_->children.begin(), info->body->slot_->children.end());
    return out;
  };
  for (const Collider* ca : collidersOf(infoOf(a)))
    for (const Collider* cb : collidersOf(infoOf(b)))
      if (isIgnored(*ca, *cb)) return true;
  return false;
}

bool PhysicsWorld::accepts(const QueryFilter& f, const Collider& c) const {
  // A layer outside 0 to 31 has no bit, so such a collider matches no mask, not even kAllLayers.
  if ((f.layerMask & layerBit(c.gameObject().layer())) == 0) return false;
  if (f.triggers == QueryTriggers::Ignore && c.isTrigger()) return false;
  if (f.ignoreBody && c.slot_->body == f.ignoreBody) return false;
  return true;
}

bool PhysicsWorld::acceptsObject(const QueryFilter& f, const btCollisionObject* object) const {
  const ObjectInfo* info = infoOf(object);
  if (!info) return false;
  if (f.triggers == QueryTriggers::Ignore && info->trigger) return false;
  if (f.ignoreBody && info->body == f.ignoreBody) return false;
  // A compound has no single collider and passes here; its child is judged by accepts() once the
  // hit is known.
  return !info->collider || accepts(f, *info->collider);
}

// ---- registration ----

void PhysicsWorld::addCollider(Collider& c) {
  ColliderSlot& s = *c.slot_;
  if (s.physics) return;
  s.physics = &owner;
  s.index = colliders.size();
  colliders.push_back(&c);
  place(c);
}

// The exits are collected while the slot still names the body, and delivered last, when the
// collider is fully out and hooks see the final state.
void PhysicsWorld::removeCollider(Collider& c, bool reportExits) {
  ColliderSlot& s = *c.slot_;
  if (s.physics != &owner) return;
  std::vector<Exit> exits;
  takeExits(c, exits);
  unplace(c);
  swapRemove(colliders, &c, [](Collider& x) -> size_t& { return x.slot_->index; });
  // The queue holds plain pointers, so a collider that leaves must not stay in it for the next
  // flush.
  waiting.erase(std::remove(waiting.begin(), waiting.end(), &c), waiting.end());
  s.physics = nullptr;
  if (reportExits) deliverExits(exits);
}

void PhysicsWorld::forget(const Collider& c) {
  const uint64_t id = c.instanceId();
  for (auto it = ignored.begin(); it != ignored.end();)
    it = (it->first == id || it->second == id) ? ignored.erase(it) : std::next(it);
}

// Chooses where the collider lives. A pose that is not finite queues it for another try, and a
// static-only collider under a body stays out. A trigger on a body gets its own object and rides
// along, a solid collider becomes a compound child, and one without a body stands alone.
void PhysicsWorld::place(Collider& c) {
  ColliderSlot& s = *c.slot_;
  s.chain = ancestors(c.gameObject());
  s.pose = worldPose(c.gameObject());
  s.body = nullptr;
  s.childIndex = -1;
  if (!finite(s.pose.position) || !finite(s.pose.rotation) || !finite(s.pose.scale)) {
    if (!s.warned) device.log().error("{} on {} has a pose that is not a number and waits for a real one", c.typeName(), c.gameObject().name());
    s.warned = true;
    waiting.push_back(&c);
    return;
  }
  Rigidbody* body = bodyFor(c);
  // The slot's body stays null here, so misplaced() still reports this collider and it is tried
  // again when the attachments change.
  if (body && !c.movable()) {
    if (!s.warned)
      device.log().warn("{} on {} is static only and stays out of the physics under the Rigidbody of {}",
                        c.typeName(), c.gameObject().name(), body->gameObject().name());
    s.warned = true;
    return;
  }
  if (body) {
    // Registers the body if it is not known yet, so it does not matter whether the collider or its
    // body comes first.
    addBody(*body);
    s.body = body;
    BodySlot& bs = *body->slot_;
    // Collision flags belong to a whole Bullet object. Inside the compound, a trigger's lack of
    // contact response would apply to the solid colliders as well.
    if (c.isTrigger()) {
      bs.riders.push_back(&c);
      makeOwnObject(c);
    } else {
      s.childIndex = int(bs.children.size());
      // The child's shape is made later, in rebuildBody; here only its place in the list is fixed.
      bs.children.push_back(&c);
      markBodyDirty(*body);
    }
    return;
  }
  makeOwnObject(c);
}

bool PhysicsWorld::makeOwnObject(Collider& c) {
  ColliderSlot& s = *c.slot_;
  s.shape = c.makeShape(absScale(s.pose.scale));
  // Without a shape the collider stays registered but has no object; shapeChanged queues it for
  // another try.
  if (!s.shape) return false;
  s.info = ObjectInfo{};
  s.info.collider = &c;
  s.info.body = s.body;
  s.info.trigger = c.isTrigger();
  // A rider takes its body's kind for the pair filter. Bullet sees it as kinematic even on a
  // dynamic body, because syncCollider moves it, not the simulation.
  if (isController(c)) s.info.kind = BodyKind::Kinematic;
  else if (s.body) s.info.kind = s.body->isKinematic() ? BodyKind::Kinematic : BodyKind::Dynamic;
  s.object = std::make_unique<btCollisionObject>();
  s.object->setCollisionShape(s.shape.get());
  s.object->setUserPointer(&s.info);
  int flags = s.info.kind == BodyKind::Static ? btCollisionObject::CF_STATIC_OBJECT
                                              : btCollisionObject::CF_KINEMATIC_OBJECT;
  if (s.info.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  s.object->setCollisionFlags(flags);
  s.object->setWorldTransform(shapePose(c, s.pose));
  // Only active objects get their bounds refreshed each step, so static ones sleep and moving ones
  // are kept from ever falling asleep.
  if (s.info.kind == BodyKind::Static) s.object->setActivationState(ISLAND_SLEEPING);
  else s.object->setActivationState(DISABLE_DEACTIVATION);
  // The group and mask let everything through; PairFilter makes the decision.
  world.addCollisionObject(s.object.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  return true;
}

void PhysicsWorld::unplace(Collider& c) {
  ColliderSlot& s = *c.slot_;
  if (s.object) {
    world.removeCollisionObject(s.object.get());
    s.object.reset();
    s.shape.reset();
  }
  if (s.body) {
    BodySlot& bs = *s.body->slot_;
    auto& riders = bs.riders;
    riders.erase(std::remove(riders.begin(), riders.end(), &c), riders.end());
    auto& children = bs.children;
    auto it = std::find(children.begin(), children.end(), &c);
    if (it != children.end()) {
      children.erase(it);
      // Later children move down: after A leaves {A, B, C}, B is 0 and C is 1. The rebuild marked
      // below brings the compound back in line.
      for (size_t i = 0; i < children.size(); ++i) children[i]->slot_->childIndex = int(i);
      // The compound still points at the shape until the body is rebuilt.
      if (s.shape) bs.retired.push_back(std::move(s.shape));
      markBodyDirty(*s.body);
    }
  }
  s.shape.reset();
  s.body = nullptr;
  s.childIndex = -1;
}

bool PhysicsWorld::misplaced(const Collider& c) const {
  const ColliderSlot& s = *c.slot_;
  // The second part catches colliders that have no place at all, such as one whose shape could not
  // be made.
  return bodyFor(c) != s.body || (!s.object && s.childIndex < 0);
}

void PhysicsWorld::replace(Collider& c) {
  std::vector<Exit> exits;
  takeExits(c, exits);
  unplace(c);
  place(c);
  deliverExits(exits);
}

// Only registers and marks the body; the Bullet body is made by the next flush. Colliders placed
// earlier may now belong to this body, hence attachmentsDirty.
void PhysicsWorld::addBody(Rigidbody& b) {
  BodySlot& s = *b.slot_;
  if (s.physics) return;
  s.physics = &owner;
  s.index = bodies.size();
  bodies.push_back(&b);
  s.info = ObjectInfo{};
  s.info.body = &b;
  s.dirty = true;
  dirtyBodies = true;
  attachmentsDirty = true;
}

void PhysicsWorld::removeBody(Rigidbody& b) {
  BodySlot& s = *b.slot_;
  if (s.physics != &owner) return;
  std::vector<Exit> exits;
  std::vector<Collider*> members = s.children;
  members.insert(members.end(), s.riders.begin(), s.riders.end());
  for (Collider* c : members) takeExits(*c, exits);
  if (s.rigid) {
    // The velocities are saved so that rebuildBody can give them back if the body returns to the
    // world.
    b.pendingVelocity_ = toVec(s.rigid->getLinearVelocity());
    b.pendingAngularVelocity_ = toVec(s.rigid->getAngularVelocity());
    world.removeRigidBody(s.rigid.get());
    s.rigid.reset();
  }
  // The compound goes only after the Bullet body that used it.
  s.compound.reset();
  s.retired.clear();
  // Its colliders stay enabled: they are placed again (static, or on an outer body) at the
  // next flush.
  for (Collider* c : members) {
    ColliderSlot& cs = *c->slot_;
    if (cs.object) world.removeCollisionObject(cs.object.get());
    cs.object.reset();
    cs.shape.reset();
    cs.body = nullptr;
    cs.childIndex = -1;
    waiting.push_back(c);
  }
  s.children.clear();
  s.riders.clear();
  swapRemove(bodies, &b, [](Rigidbody& x) -> size_t& { return x.slot_->index; });
  s.physics = nullptr;
  attachmentsDirty = true;
  deliverExits(exits);
}

void PhysicsWorld::markBodyDirty(Rigidbody& b) {
  b.slot_->dirty = true;
  dirtyBodies = true;
}

// A compound child needs its whole body rebuilt, an object of its own just a new shape, and a
// collider without a place is queued.
void PhysicsWorld::shapeChanged(Collider& c) {
  ColliderSlot& s = *c.slot_;
  if (s.childIndex >= 0 && s.body) {
    markBodyDirty(*s.body);
  } else if (s.object) {
    s.shapeDirty = true;
    dirtyShapes = true;
  } else if (std::find(waiting.begin(), waiting.end(), &c) == waiting.end()) {
    waiting.push_back(&c);  // it may have a shape now (a mesh was set)
  }
}

// The order matters: moving colliders between bodies can queue colliders and mark bodies, and
// placing queued ones can mark more bodies. Bodies come last, so each is rebuilt once with its
// full list of children.
void PhysicsWorld::flush() {
  if (attachmentsDirty) {
    attachmentsDirty = false;
    // replace() delivers exits, and their hooks may add or remove colliders, so the loop walks a
    // copy.
    std::vector<Collider*> all = colliders;
    for (Collider* c : all) {
      ColliderSlot& s = *c->slot_;
      if (s.physics != &owner) continue;
      if (std::find(waiting.begin(), waiting.end(), c) != waiting.end()) continue;
      if (misplaced(*c)) replace(*c);
    }
  }
  if (!waiting.empty()) {
    std::vector<Collider*> now;
    // Swapping the queue out lets place() queue a collider again for the next flush without this
    // loop going on forever.
    now.swap(waiting);
    for (Collider* c : now) {
      ColliderSlot& s = *c->slot_;
      if (s.physics != &owner || s.object || s.childIndex >= 0) continue;
      place(*c);
    }
  }
  if (dirtyShapes) {
    dirtyShapes = false;
    std::vector<Collider*> all = colliders;
    for (Collider* c : all)
      if (c->slot_->physics == &owner && c->slot_->shapeDirty) rebuildShape(*c);
  }
  if (dirtyBodies) {
    dirtyBodies = false;
    for (Rigidbody* b : bodies)
      if (b->slot_->dirty) rebuildBody(*b);
    // A body whose pose is not finite stays dirty, so the mark is set again and the next flush
    // retries it.
    for (Rigidbody* b : bodies) dirtyBodies = dirtyBodies || b->slot_->dirty;
  }
}

void PhysicsWorld::rebuildShape(Collider& c) {
  ColliderSlot& s = *c.slot_;
  s.shapeDirty = false;
  if (!s.object) return;
  std::unique_ptr<btCollisionShape> shape = c.makeShape(absScale(s.pose.scale));
  // With no shape the collider has to leave the world; replace() does that and reports its exits.
  if (!shape) {
    replace(c);
    return;
  }
  // The object is pointed at the new shape before the move below frees the old one.
  s.object->setCollisionShape(shape.get());
  s.shape = std::move(shape);
  s.object->setWorldTransform(shapePose(c, s.pose));
  // The collision algorithms of its pairs were made for the old shape.
  if (s.object->getBroadphaseHandle())
    broadphase.getOverlappingPairCache()->cleanProxyFromPairs(s.object->getBroadphaseHandle(), &dispatcher);
  world.updateSingleAabb(s.object.get());
}

// Builds one compound from the body's solid colliders. Bullet puts a body's origin at its centre
// of mass, so that centre is found first and the children are then placed relative to it. The
// Bullet body is created on the first run and given the new shape on later ones.
void PhysicsWorld::rebuildBody(Rigidbody& b) {
  BodySlot& bs = *b.slot_;
  const Pose objectPose = worldPose(b.gameObject());
  if (!finite(objectPose.position) || !finite(objectPose.rotation)) {
    if (!bs.warned) device.log().error("Rigidbody on {} has a pose that is not a number and waits for a real one", b.gameObject().name());
    bs.warned = true;
    return;  // stays dirty: tried again at the next flush
  }
  bs.dirty = false;
  const btTransform objectFrame = toBt(objectPose.position, objectPose.rotation);
  const btTransform toObject = objectFrame.inverse();

  // Each collider's shape and where it sits in the object's frame; the mass is shared by volume.
  const size_t n = bs.children.size();
  std::vector<btScalar> masses(n, 0);
  std::vector<std::unique_ptr<btCollisionShape>> shapes(n);
  float totalVolume = 0;
  for (size_t i = 0; i < n; ++i) {
    Collider& c = *bs.children[i];
    ColliderSlot& cs = *c.slot_;
    cs.pose = worldPose(c.gameObject());
    cs.childIndex = int(i);
    const Vec3 scale = absScale(cs.pose.scale);
    shapes[i] = c.makeShape(scale);
    // An empty shape holds the place, so that child indices keep matching the list.
    if (!shapes[i]) shapes[i] = std::make_unique<btEmptyShape>();
    // The frame holds position and rotation only; the scale is already built into the shape.
    cs.relative = toObject * shapePose(c, cs.pose);
    masses[i] = c.volume(scale);
    totalVolume += masses[i];
  }
  // With a mass of 1200 and volumes of 2 and 4, the children get 400 and 800. Without any volume
  // the mass is split evenly.
  for (size_t i = 0; i < n; ++i) masses[i] = totalVolume > 0 ? b.mass_ * masses[i] / totalVolume : b.mass_ / n;

  btTransform principal = btTransform::getIdentity();
  btVector3 inertia(1, 1, 1);
  // Colliders without a shape (wheels) weigh nothing and have no inertia of their own; Bullet's
  // empty shape does not report one, so they stay out of the measure.
  btCompoundShape measure(false);
  std::vector<btScalar> measured;
  for (size_t i = 0; i < n; ++i)
    if (shapes[i]->getShapeType() != EMPTY_SHAPE_PROXYTYPE) {
      measure.addChildShape(bs.children[i]->slot_->relative, shapes[i].get());
      measured.push_back(masses[i]);
    }
  // Yields the centre of mass, the axes along which the inertia is diagonal, and the inertia about
  // them. The fallback ball has 0.4 * m * 0.5 * 0.5 = 0.1 * m, so 80 kg gives 8.
  if (!measured.empty()) {
    measure.calculatePrincipalAxisTransform(measured.data(), principal, inertia);
  } else {
    // No collider with a shape: a solid ball of 0.5 m radius.
    inertia = btVector3(1, 1, 1) * (0.1f * b.mass_);
  }
  // A custom centre replaces only the origin; the axes found above stay, and a custom inertia
  // applies along them.
  if (b.customCenter_) principal.setOrigin(toBt(b.customCenterValue_));
  if (b.customInertia_) inertia = toBt(b.customInertiaValue_);
  // Bullet takes a zero component to mean that the body cannot turn about that axis, so a tiny
  // value is used instead.
  for (int k = 0; k < 3; ++k) inertia[k] = std::max(inertia[k], btScalar(1e-6f));
  bs.centerOfMass = principal;
  bs.inertia = toVec(inertia);

  auto compound = std::make_unique<btCompoundShape>(true, int(n));
  // Takes positions from the object's frame to the centre's: with the centre 0.4 m ahead and
  // unturned axes, a shape 1 m ahead sits at 0.6 m.
  const btTransform fromCenter = principal.inverse();
  for (size_t i = 0; i < n; ++i) {
    ColliderSlot& cs = *bs.children[i]->slot_;
    // This frees the shape from the previous build, which the old compound still lists; the body
    // gets its new shape below, before Bullet runs again.
    cs.shape = std::move(shapes[i]);
    compound->addChildShape(fromCenter * cs.relative, cs.shape.get());
  }
  if (!bs.empty) bs.empty = std::make_unique<btEmptyShape>();
  // A body without solid colliders still needs a shape in Bullet, so it gets the empty one and can
  // move and fall.
  btCollisionShape* shape = n > 0 ? static_cast<btCollisionShape*>(compound.get()) : bs.empty.get();

  const btTransform bodyPose = objectFrame * principal;
  if (!bs.rigid) {
    // The broadphase pairs the body as it is added: its kind must be known by then.
    bs.info.kind = b.isKinematic_ ? BodyKind::Kinematic : BodyKind::Dynamic;
    btRigidBody::btRigidBodyConstructionInfo info(b.mass_, nullptr, shape, inertia);
    bs.rigid = std::make_unique<btRigidBody>(info);
    bs.rigid->setUserPointer(&bs.info);
    bs.rigid->setCenterOfMassTransform(bodyPose);
    bs.rigid->setSleepingThresholds(0.1f, 0.1f);
    world.addRigidBody(bs.rigid.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    bs.rigid->setLinearVelocity(toBt(b.pendingVelocity_));
    bs.rigid->setAngularVelocity(toBt(b.pendingAngularVelocity_));
  } else {
    bs.rigid->setCollisionShape(shape);
    const btVector3 v = bs.rigid->getLinearVelocity(), w = bs.rigid->getAngularVelocity();
    bs.rigid->setCenterOfMassTransform(bodyPose);
    bs.rigid->setLinearVelocity(v);
    bs.rigid->setAngularVelocity(w);
    // The cached collision algorithms of its pairs were made for the old compound and must not be
    // used with the new one.
    if (bs.rigid->getBroadphaseHandle())
      broadphase.getOverlappingPairCache()->cleanProxyFromPairs(bs.rigid->getBroadphaseHandle(), &dispatcher);
  }
  // The old compound can go now that the body uses the new one, and after it the retired shapes it
  // pointed at.
  bs.compound = std::move(compound);
  bs.retired.clear();
  // Records the pose just used, so that syncBody does not take it for a move by game code.
  bs.pose = objectPose;
  applyBodyProperties(b);
  world.updateSingleAabb(bs.rigid.get());
}

// Carries the Rigidbody's settings over to Bullet. Before the body is built it does nothing;
// rebuildBody calls it at the end, so earlier settings are not lost.
void PhysicsWorld::applyBodyProperties(Rigidbody& b) {
  BodySlot& bs = *b.slot_;
  btRigidBody* rigid = bs.rigid.get();
  if (!rigid) return;
  // The kind is fixed while the body is in the world (setIsKinematic takes it out and back).
  bs.info.kind = b.isKinematic_ ? BodyKind::Kinematic : BodyKind::Dynamic;

  int flags = rigid->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (b.isKinematic_) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  rigid->setCollisionFlags(flags);
  if (b.isKinematic_) {
    // With zero mass no contact or force can push the body, and without sleep it keeps following
    // its targets.
    rigid->setMassProps(0, btVector3(0, 0, 0));
    rigid->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    rigid->setMassProps(b.mass_, toBt(bs.inertia));
    // Bullet's ordinary setter does not leave DISABLE_DEACTIVATION, so the state is forced;
    // otherwise a body that was kinematic could never sleep again.
    if (rigid->getActivationState() == DISABLE_DEACTIVATION) rigid->forceActivationState(ACTIVE_TAG);
  }
  rigid->updateInertiaTensor();
  if (!b.isKinematic_ && b.useGravity_) {
    rigid->setFlags(rigid->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    rigid->setGravity(world.getGravity());
  } else {
    // The flag also keeps a later change of the world's gravity from reaching this body.
    rigid->setFlags(rigid->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    rigid->setGravity(btVector3(0, 0, 0));
  }
  using C = RigidbodyConstraints;
  const C k = b.constraints_;
  // A factor of 0 cancels forces and impulses along that world axis: FreezePositionY alone gives
  // (1, 0, 1).
  rigid->setLinearFactor(btVector3(has(k, C::FreezePositionX) ? 0 : 1, has(k, C::FreezePositionY) ? 0 : 1,
                                   has(k, C::FreezePositionZ) ? 0 : 1));
  rigid->setAngularFactor(btVector3(has(k, C::FreezeRotationX) ? 0 : 1, has(k, C::FreezeRotationY) ? 0 : 1,
                                    has(k, C::FreezeRotationZ) ? 0 : 1));
  // Continuous collision for bodies fast enough to cross their own smallest size in a step.
  btVector3 lo, hi;
  rigid->getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
  const btVector3 extent = hi - lo;
  // Extents of 2, 1 and 4 m give 1 m, so the sweep starts above 0.5 m per step (30 m/s at 60 steps
  // per second) with a sphere of 0.2 m radius. The floor of 1 cm covers empty shapes.
  const float smallest = std::max(0.01f, std::min({extent.x(), extent.y(), extent.z()}));
  rigid->setCcdMotionThreshold(0.5f * smallest);
  rigid->setCcdSweptSphereRadius(0.2f * smallest);
}

// ---- poses ----

void PhysicsWorld::syncBody(Rigidbody& b) {
  BodySlot& bs = *b.slot_;
  btRigidBody* rigid = bs.rigid.get();
  if (!rigid) return;
  const Transform& t = b.transform();
  const Vec3 p = t.position();
  const Quat q = t.rotation();
  // An exact comparison works because bs.pose holds the values the transform itself returned, so
  // any difference is a move by game code.
  if (p != bs.pose.position || q != bs.pose.rotation) {
    if (!finite(p) || !finite(q)) {
      // Bullet cannot take it; the body stays where it was until its transform is a pose again.
      if (!bs.warned) device.log().error("Rigidbody on {} was moved to a pose that is not a number", b.gameObject().name());
      bs.warned = true;
      return;
    }
    // Bullet's pose is that of the centre of mass; writeBack applies the inverse.
    const btTransform pose = toBt(p, q) * bs.centerOfMass;
    rigid->setWorldTransform(pose);
    // Bullet works out a kinematic body's velocity from the gap between this pose and the world
    // pose. Setting both makes it a teleport without speed.
    rigid->setInterpolationWorldTransform(pose);
    if (!b.isKinematic_) rigid->activate(true);
    world.updateSingleAabb(rigid);
    bs.pose.position = p;
    bs.pose.rotation = q;
  }
}

void PhysicsWorld::syncCollider(Collider& c) {
  ColliderSlot& s = *c.slot_;
  if (s.physics != &owner) return;
  if (chainChanged(c.gameObject(), s.chain)) {
    s.chain = ancestors(c.gameObject());
    // Forces the pose to be read again under the new parents.
    s.poseStamp = UINT64_MAX;
    if (misplaced(c)) {
      replace(c);
      return;
    }
  }
  if (!s.object && s.childIndex < 0) return;
  // Most colliders (the town's ground, roads and buildings) never move: the stamp spares them
  // the world pose's computation on every step.
  const uint64_t stamp = c.transform().poseStamp();
  if (stamp == s.poseStamp) return;
  s.poseStamp = stamp;
  const Pose p = worldPose(c.gameObject());
  if (p == s.pose) return;
  if (!finite(p.position) || !finite(p.rotation) || !finite(p.scale)) {
    if (!s.warned) device.log().error("{} on {} was moved to a pose that is not a number", c.typeName(), c.gameObject().name());
    s.warned = true;
    return;
  }
  const bool rescaled = p.scale != s.pose.scale;
  s.pose = p;
  if (s.object) {
    // The scale is part of the shape, so a new one is made; rebuildShape reads s.pose, stored just
    // above, and also moves the object.
    if (rescaled) {
      s.shapeDirty = true;
      rebuildShape(c);
      return;
    }
    s.object->setWorldTransform(shapePose(c, p));
    world.updateSingleAabb(s.object.get());
    // Bodies resting on a static collider may be asleep and would stay in the air when it moves
    // away.
    if (s.info.kind == BodyKind::Static) wakeTouching(c);
    return;
  }
  // A compound child: only a move relative to its body matters.
  if (rescaled) {
    // A new size changes the child's share of the mass as well, so the whole body is rebuilt.
    markBodyDirty(*s.body);
    return;
  }
  // A collider on the body's own object moves with it and cannot shift relative to it.
  if (&c.gameObject() == &s.body->gameObject()) return;
  BodySlot& bs = *s.body->slot_;
  if (!bs.compound || !bs.rigid) return;
  const Pose bodyPose = worldPose(s.body->gameObject());
  const btTransform relative = toBt(bodyPose.position, bodyPose.rotation).inverse() * shapePose(c, p);
  // When the whole body moves, the child's relative pose differs only by rounding, which must not
  // cause an update on every step.
  if (nearlyEqual(relative, s.relative)) return;
  s.relative = relative;
  // Only the child's place changes; the centre of mass and inertia stay as the last rebuild found
  // them.
  bs.compound->updateChildTransform(s.childIndex, bs.centerOfMass.inverse() * relative);
  world.updateSingleAabb(bs.rigid.get());
}

void PhysicsWorld::syncBodyNow(Rigidbody& b) {
  flush();
  syncBody(b);
  // Copied, because syncCollider may place a rider anew and so change the list.
  std::vector<Collider*> riders = b.slot_->riders;
  for (Collider* r : riders) syncCollider(*r);
}

void PhysicsWorld::syncTransforms() {
  flush();
  for (Rigidbody* b : bodies) syncBody(*b);
  std::vector<Collider*> all = colliders;
  for (Collider* c : all) syncCollider(*c);
  // Works off what the syncing marked, such as bodies with a rescaled child, so queries right
  // after see it.
  flush();
}

void PhysicsWorld::writeBack() {
  std::vector<Collider*> riders;
  for (Rigidbody* b : bodies) {
    BodySlot& bs = *b->slot_;
    btRigidBody* rigid = bs.rigid.get();
    if (!rigid) continue;
    // A sleeping body has not moved. A kinematic one is written only after reaching a move target,
    // since otherwise its transform leads and Bullet follows.
    const bool write = b->isKinematic_ ? bs.moved : rigid->isActive();
    bs.moved = false;
    if (!write) continue;
    const btTransform pose = rigid->getWorldTransform() * bs.centerOfMass.inverse();
    Transform& t = b->transform();
    t.setPosition(toVec(pose.getOrigin()));
    t.setRotation(toQuat(pose.getRotation()));
    // Read back from the transform, because rounding can alter the values on the way and syncBody
    // compares them exactly.
    bs.pose.position = t.position();
    bs.pose.rotation = t.rotation();
    riders.insert(riders.end(), bs.riders.begin(), bs.riders.end());
  }
  // Triggers on the bodies follow them now, so that queries between steps find them in place.
  for (Collider* r : riders) syncCollider(*r);
}

void PhysicsWorld::wakeTouching(const Collider& c) {
  // Relies on the pairs of the last contact comparison, so it reaches the bodies that touched the
  // collider then.
  for (const auto& [key, state] : pairs) {
    const Collider* other = key.a == &c ? key.b : (key.b == &c ? key.a : nullptr);
    if (!other || !other->slot_->body) continue;
    if (btRigidBody* rigid = other->slot_->body->slot_->rigid.get())
      if (!other->slot_->body->isKinematic_) rigid->activate(true);
  }
}

// ---- the step ----

void PhysicsWorld::step(float dt) {
  flush();
  for (Rigidbody* b : bodies) syncBody(*b);
  {
    std::vector<Collider*> all = colliders;
    for (Collider* c : all) syncCollider(*c);
  }
  // Syncing may have marked bodies or queued colliders, which must be ready before the listeners
  // cast rays or add forces.
  flush();
  if (!listeners.empty()) {
    std::vector<PhysicsStepListener*> now = listeners;
    for (PhysicsStepListener* l : now) {
      // A listener removed by an earlier one during this step is no longer called.
      if (std::find(listeners.begin(), listeners.end(), l) == listeners.end()) continue;
      try {
        l->beforeSimulation(dt);
      } catch (const std::exception& e) {
        device.log().error("A physics step listener failed: {}", e.what());
      }
    }
    flush();
  }
  for (Rigidbody* b : bodies) {
    BodySlot& bs = *b->slot_;
    btRigidBody* rigid = bs.rigid.get();
    if (!rigid) continue;
    if (bs.moveTarget) {
      // The kinematic target; Bullet finds the velocity from the last pose at the step's start.
      rigid->setWorldTransform(toBt(bs.targetPosition, bs.targetRotation) * bs.centerOfMass);
      bs.moveTarget = false;
      // Tells writeBack to copy the reached pose to the transform.
      bs.moved = true;
    }
    // Bullet's damping scales by (1 - d)^dt; this d gives v * (1 - drag * dt) per step.
    auto damping = [dt](float drag) {
      // With drag 2 and dt 0.02, keep is 0.96 and d is 1 - 0.96^50, about 0.87; Bullet's (1 -
      // d)^0.02 then gives 0.96 again. A drag of 50 or more brings keep to 0 and stops the body.
      const float keep = std::max(0.0f, 1.0f - drag * dt);
      return keep <= 0 ? 1.0f : 1.0f - std::pow(keep, 1.0f / dt);
    };
    if (dt > 0) rigid->setDamping(damping(b->drag_), damping(b->angularDrag_));
    // Saved for the enter reports, which need the speed of the impact and not the one left after
    // it.
    bs.velocityBeforeStep = toVec(rigid->getLinearVelocity());
  }
  // With zero sub-steps Bullet takes a single step of exactly dt instead of saving up time for
  // steps of its own.
  world.stepSimulation(dt, 0, dt);
  ++stepIndex;
  // Transforms are written before contacts are reported, so hooks see the poses of this step.
  writeBack();
  // The bodies moved after Bullet last computed their bounds; refreshing them lets queries before
  // the next step find them where they are.
  world.updateAabbs();
  collectContacts();
}

}  // namespace engine::detail
