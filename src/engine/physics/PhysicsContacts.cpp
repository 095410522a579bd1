// Contacts and triggers of the physics world: which pairs touch after a step, and the enter,
// stay and exit reports to the components on both sides.
#include <algorithm>
#include <exception>

#include <spdlog/spdlog.h>

#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine::detail {

namespace {
// A pair that did not touch in the last step starts touching when its surfaces are this close
// (m); a pair that touched keeps touching until they are further apart than kStayDistance. The
// gap between the two keeps resting contacts from flickering.
constexpr float kEnterDistance = 0.001f;
constexpr float kStayDistance = 0.01f;
// Points beyond this count still keep the pair touching; they are just not stored for the report.
constexpr size_t kMaxContactsPerPair = 8;
}  // namespace

// Works in two passes. The first stamps each touching pair with stepIndex, the second sorts the
// pairs into exits, enters and stays by that stamp. Hooks run only after both passes, because they
// may change the pairs map. step() must have advanced stepIndex before the call.
void PhysicsWorld::collectContacts() {
  const int manifolds = dispatcher.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    if (points == 0) continue;
    for (int j = 0; j < points; ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      // The point's index picks the child when the object is a body's compound.
      Collider* c0 = colliderOf(m->getBody0(), pt.m_index0);
      Collider* c1 = colliderOf(m->getBody1(), pt.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      // Colliders without a body both have null here; the first test keeps two such colliders from
      // counting as parts of one body.
      if (c0->slot_->body && c0->slot_->body == c1->slot_->body) continue;
      // Ordering by id gives a pair one key, whichever side Bullet lists first.
      const bool swapped = c0->instanceId() > c1->instanceId();
      const PairKey key = swapped ? PairKey{c1, c0} : PairKey{c0, c1};
      auto it = pairs.find(key);
      // A gap of 0.005 m keeps a pair from the last step but does not start a new one. A pair
      // already stamped in this step counts as touching too, so its further points get the wider
      // limit.
      const bool touching = it != pairs.end() && it->second.lastSeen >= stepIndex - 1;
      if (pt.getDistance() > (touching ? kStayDistance : kEnterDistance)) continue;
      if (it == pairs.end()) {
        // The trigger flag is stored at first touch, so the enter, stays and exit of a pair are
        // reported as the same kind.
        it = pairs.emplace(key, PairState{}).first;
        it->second.trigger = c0->isTrigger() || c1->isTrigger();
      }
      PairState& state = it->second;
      // The first point of a new step throws out the contacts of the step before.
      if (state.lastSeen != stepIndex) {
        state.lastSeen = stepIndex;
        state.contacts.clear();
      }
      if (state.trigger || state.contacts.size() >= kMaxContactsPerPair) continue;
      // Bullet's normal points from body 1 towards body 0.
      const Vec3 normal = toVec(pt.m_normalWorldOnB) * (swapped ? -1.0f : 1.0f);
      // The position is midway between the two surfaces. The normal now points from key.b towards
      // key.a, and makeCollision turns it round for b's report.
      state.contacts.push_back(ContactPoint{toVec((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f),
                                            normal, pt.getDistance(), key.a, key.b});
    }
  }

  std::vector<Exit> exits;
  std::vector<PairKey> enters, stays;
  for (auto it = pairs.begin(); it != pairs.end();) {
    PairState& state = it->second;
    if (state.lastSeen == stepIndex) {
      // deliverEnter sets the reported flags, so a touching pair with neither set is new.
      if (!state.reportedA && !state.reportedB) enters.push_back(it->first);
      else if (state.trigger) stays.push_back(it->first);
      ++it;
    } else {
      if (state.reportedA || state.reportedB) exits.push_back(makeExit(it->first, state));
      it = pairs.erase(it);
    }
  }
  auto older = [](const PairKey& x, const PairKey& y) {
    return x.a->instanceId() != y.a->instanceId() ? x.a->instanceId() < y.a->instanceId()
                                                  : x.b->instanceId() < y.b->instanceId();
  };
  std::sort(exits.begin(), exits.end(), [&](const Exit& x, const Exit& y) { return older(x.key, y.key); });
  std::sort(enters.begin(), enters.end(), older);
  std::sort(stays.begin(), stays.end(), older);
  deliverExits(exits);
  for (const PairKey& k : enters) deliverEnter(k);
  for (const PairKey& k : stays) deliverStay(k);
}

// Takes down the bodies and their objects now: callers such as removeCollider and replace clear
// the slot's body before the exits are delivered.
PhysicsWorld::Exit PhysicsWorld::makeExit(const PairKey& key, const PairState& state) const {
  Rigidbody* ba = key.a->slot_->body;
  Rigidbody* bb = key.b->slot_->body;
  return Exit{key, state.trigger, state.reportedA, state.reportedB, ba ? &ba->gameObject() : nullptr,
              bb ? &bb->gameObject() : nullptr, ba, bb};
}

// Drops every pair that holds c and queues exits for those that were reported. Delivery is left to
// the caller, which first brings the collider into its new state.
void PhysicsWorld::takeExits(const Collider& c, std::vector<Exit>& out) {
  for (auto it = pairs.begin(); it != pairs.end();) {
    if (it->first.a != &c && it->first.b != &c) {
      ++it;
      continue;
    }
    // A sleeping body that rested on it must notice that it is gone.
    const Collider* other = it->first.a == &c ? it->first.b : it->first.a;
    if (Rigidbody* body = other->slot_->body)
      if (body->slot_->rigid && !body->isKinematic_) body->slot_->rigid->activate(true);
    if (it->second.reportedA || it->second.reportedB) out.push_back(makeExit(it->first, it->second));
    it = pairs.erase(it);
  }
}

template <class F>
void PhysicsWorld::notify(Collider& c, GameObject* bodyObject, const char* what, F&& hook) {
  // The targets are listed before any hook runs, since a hook may add components to the objects
  // being walked.
  std::vector<Component*> targets;
  for (const auto& comp : c.gameObject().components()) targets.push_back(comp.get());
  // When the body sits on the collider's own object, its components are already in the list and
  // must not hear the event twice.
  if (bodyObject && bodyObject != &c.gameObject())
    for (const auto& comp : bodyObject->components()) targets.push_back(comp.get());
  for (Component* comp : targets) {
    // Checked right before each call, so a component disabled by an earlier hook is passed over.
    if (!comp->isActiveAndEnabled()) continue;
    // A failing hook is logged and the remaining components still get the event.
    try {
      hook(*comp);
    } catch (const std::exception& e) {
      device.log().error("{}.{} on {} failed: {}", comp->typeName(), what, comp->gameObject().name(), e.what());
    }
  }
}

Vec3 PhysicsWorld::velocityOf(const Collider& c, const Rigidbody* body, bool beforeStep) const {
  if (body) {
    const BodySlot& bs = *body->slot_;
    if (!bs.rigid) return body->pendingVelocity_;
    // After the step Bullet has already resolved the impact, so an enter report uses the velocity
    // saved before it: a ball that struck at 10 m/s shows 10, not its rebound speed.
    return beforeStep ? bs.velocityBeforeStep : toVec(bs.rigid->getLinearVelocity());
  }
  if (auto* cc = dynamic_cast<const CharacterController*>(&c)) return cc->velocity();
  return Vec3(0);
}

Collision PhysicsWorld::makeCollision(Collider& self, Collider& other, Rigidbody* selfBody, Rigidbody* otherBody,
                                      const std::vector<ContactPoint>* contacts, bool selfIsA,
                                      bool beforeStep) const {
  Collision col;
  col.thisCollider = &self;
  col.collider = &other;
  col.rigidbody = otherBody;
  Vec3 sum(0);
  if (contacts) {
    // The copy lets b's view flip the normal and swap the colliders without touching the stored
    // contact.
    for (ContactPoint p : *contacts) {
      if (!selfIsA) {
        p.normal = -p.normal;
        std::swap(p.thisCollider, p.otherCollider);
      }
      sum += p.normal;
      col.contacts.push_back(p);
    }
  }
  // Normals (0, 1, 0) and (1, 0, 0) give about (0.71, 0.71, 0). If they cancel out, or an exit
  // passes no contacts, the normal keeps its default.
  if (glm::length(sum) > 1e-6f) col.normal = glm::normalize(sum);
  // Self minus other: falling at (0, -5, 0) onto still ground gives (0, -5, 0).
  col.relativeVelocity = velocityOf(self, selfBody, beforeStep) - velocityOf(other, otherBody, beforeStep);
  return col;
}

void PhysicsWorld::deliverExits(const std::vector<Exit>& exits) {
  for (const Exit& e : exits) {
    // Only a side that was told of the enter is told of the exit.
    if (e.trigger) {
      if (e.toA) notify(*e.key.a, e.bodyObjectA, "onTriggerExit", [&](Component& x) { x.onTriggerExit(*e.key.b); });
      if (e.toB) notify(*e.key.b, e.bodyObjectB, "onTriggerExit", [&](Component& x) { x.onTriggerExit(*e.key.a); });
    } else {
      if (e.toA) {
        const Collision col = makeCollision(*e.key.a, *e.key.b, e.bodyA, e.bodyB, nullptr, true, false);
        notify(*e.key.a, e.bodyObjectA, "onCollisionExit", [&](Component& x) { x.onCollisionExit(col); });
      }
      if (e.toB) {
        const Collision col = makeCollision(*e.key.b, *e.key.a, e.bodyB, e.bodyA, nullptr, false, false);
        notify(*e.key.b, e.bodyObjectB, "onCollisionExit", [&](Component& x) { x.onCollisionExit(col); });
      }
    }
  }
}

void PhysicsWorld::deliverEnter(const PairKey& key) {
  // Each side is told only while the pair still stands: a handler may take a collider away, and
  // then the side that heard the enter hears the exit and the other side hears neither.
  for (int side = 0; side < 2; ++side) {
    auto it = pairs.find(key);
    if (it == pairs.end()) return;
    // The side is marked as told before its hooks run, so if a hook removes a collider, takeExits
    // queues the matching exit for this side.
    PairState& state = it->second;
    const bool a = side == 0;
    Collider& self = a ? *key.a : *key.b;
    Collider& other = a ? *key.b : *key.a;
    (a ? state.reportedA : state.reportedB) = true;
    Rigidbody* selfBody = self.slot_->body;
    GameObject* bodyObject = selfBody ? &selfBody->gameObject() : nullptr;
    if (state.trigger) {
      notify(self, bodyObject, "onTriggerEnter", [&](Component& x) { x.onTriggerEnter(other); });
    } else {
      const std::vector<ContactPoint> contacts = state.contacts;
      // The collision holds its own copies of the contacts and stays valid if a hook erases the
      // pair.
      const Collision col = makeCollision(self, other, selfBody, other.slot_->body, &contacts, a, true);
      notify(self, bodyObject, "onCollisionEnter", [&](Component& x) { x.onCollisionEnter(col); });
    }
  }
}

void PhysicsWorld::deliverStay(const PairKey& key) {
  for (int side = 0; side < 2; ++side) {
    // An enter hook or the first side's stay hook may have erased the pair since the list was
    // made.
    auto it = pairs.find(key);
    if (it == pairs.end()) return;
    const bool a = side == 0;
    if (!(a ? it->second.reportedA : it->second.reportedB)) continue;
    Collider& self = a ? *key.a : *key.b;
    Collider& other = a ? *key.b : *key.a;
    Rigidbody* selfBody = self.slot_->body;
    notify(self, selfBody ? &selfBody->gameObject() : nullptr, "onTriggerStay",
           [&](Component& x) { x.onTriggerStay(other); });
  }
}

}  // namespace engine::detail
