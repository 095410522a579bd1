#pragma once
// Inside the physics: the Bullet world of a device and the records that tie Bullet's objects to
// the engine's colliders and bodies. Only the physics' own sources include this.
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"

namespace engine {

class CharacterController;

namespace detail {

inline btVector3 toBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline Vec3 toVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Quat toQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform toBt(const Vec3& p, const Quat& q) { return btTransform(toBt(q), toBt(p)); }
inline bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool finite(const Quat& q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }


enum class BodyKind : uint8_t { Static, Kinematic, Dynamic };

// The user pointer of every collision object the physics owns.
struct ObjectInfo {
  BodyKind kind = BodyKind::Static;
  Collider* collider = nullptr;  // a collider's own object; null for a body's compound object
  Rigidbody* body = nullptr;     // the body object, or the body a trigger rides on
  bool trigger = false;
};

// World pose of an object as the physics last saw it.
struct Pose {
  Vec3 position{0};
  Quat rotation{1, 0, 0, 0};
  Vec3 scale{1};
  bool operator==(const Pose& o) const {
    return position == o.position && rotation == o.rotation && scale == o.scale;
  }
};
Pose worldPose(const GameObject& object);

struct ColliderSlot {
  Physics* physics = nullptr;  // the world it is in, or null
  Rigidbody* body = nullptr;   // the body it belongs to (compound child or riding trigger)
  int childIndex = -1;         // index in the body's compound; -1 for an object of its own
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> object;  // an object of its own (static, trigger, controller)
  ObjectInfo info;
  Pose pose;                                  // object pose at the last sync
  uint64_t poseStamp = UINT64_MAX;            // the object's pose stamp when `pose` was taken
  btTransform relative = btTransform::getIdentity();  // compound child: shape pose in the body frame of the object
  std::vector<const GameObject*> chain;       // parents when it was placed, to notice a move in the tree
  size_t index = 0;                           // in PhysicsWorld::colliders
  bool shapeDirty = false;
  bool warned = false;                        // said once why it is not in the world
};

struct BodySlot {
  Physics* physics = nullptr;
  std::unique_ptr<btRigidBody> rigid;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btCollisionShape> empty;  // stands in while the body has no collider
  std::vector<Collider*> children;          // compound children, in child-index order
  std::vector<Collider*> riders;            // triggers that ride on the body
  ObjectInfo info;
  btTransform centerOfMass = btTransform::getIdentity();  // body frame in the object frame
  Vec3 inertia{1};
  Pose pose;                                // object pose at the last sync or write
  Vec3 velocityBeforeStep{0};
  size_t index = 0;                         // in PhysicsWorld::bodies
  bool dirty = true;                        // compound and mass to rebuild
  bool moveTarget = false;                  // a kinematic move is pending for this step
  bool moved = false;                       // the pending move was applied in this step
  Vec3 targetPosition{0};
  Quat targetRotation{1, 0, 0, 0};
  std::vector<std::unique_ptr<btCollisionShape>> retired;  // shapes the old compound still points at
  bool warned = false;                      // said once that its transform is not a number
};

// Bullet's broadphase asks this whether two objects may touch.
struct PairFilter : btOverlapFilterCallback {
  PhysicsWorld* world = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
};

struct PairKey {
  Collider* a;  // the older collider
  Collider* b;
  bool operator==(const PairKey& o) const { return a == o.a && b == o.b; }
};
struct PairKeyHash {
  size_t operator()(const PairKey& k) const {
    return std::hash<const void*>()(k.a) * 31u ^ std::hash<const void*>()(k.b);
  }
};
struct PairState {
  int64_t lastSeen = -1;      // step in which the two last touched
  bool trigger = false;
  bool reportedA = false;     // the enter was delivered to a's side
  bool reportedB = false;
  std::vector<ContactPoint> contacts;  // this step's points, seen from `a` (normal from b to a)
};

struct PhysicsWorld {
  explicit PhysicsWorld(Device& device, Physics& owner);
  ~PhysicsWorld();

  Device& device;
  Physics& owner;
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
  PairFilter filter;

  std::vector<Collider*> colliders;  // in the world, any order
  std::vector<Rigidbody*> bodies;
  std::vector<Collider*> waiting;    // enabled but not yet placed (their body was rebuilt away)
  std::vector<PhysicsStepListener*> listeners;
  std::set<std::pair<uint64_t, uint64_t>> ignored;  // collider instance ids, smaller first
  std::unordered_map<PairKey, PairState, PairKeyHash> pairs;
  int64_t stepIndex = 0;
  bool dirtyBodies = false;   // some body needs a rebuild
  bool dirtyShapes = false;   // some collider of its own needs a new shape
  bool attachmentsDirty = false;  // a body came or went: colliders may belong elsewhere now

  // Registration (the components call these from onEnable and onDisable).
  void addCollider(Collider& c);
  void removeCollider(Collider& c, bool reportExits = true);
  void addBody(Rigidbody& b);
  void removeBody(Rigidbody& b);
  void markBodyDirty(Rigidbody& b);
  void shapeChanged(Collider& c);
  // The body's kind, mass, drag, gravity and frozen axes changed.
  void applyBodyProperties(Rigidbody& b);
  void forget(const Collider& c);  // a destroyed collider leaves the ignore list
  // Takes every object out of Bullet without calling into the components (shut-down).
  void detachAll();
  // Places the colliders that wait and rebuilds what changed; cheap when nothing did.
  void flush();
  void syncTransforms();
  // Takes one body's pose (and its triggers') now.
  void syncBodyNow(Rigidbody& b);

  // Queries and lookups.
  Collider* colliderOf(const btCollisionObject* object, int childIndex) const;
  static const ObjectInfo* infoOf(const btCollisionObject* object);
  bool accepts(const QueryFilter& filter, const Collider& c) const;
  bool acceptsObject(const QueryFilter& filter, const btCollisionObject* object) const;
  bool isIgnored(const Collider& a, const Collider& b) const;
  bool objectsIgnored(const btCollisionObject* a, const btCollisionObject* b) const;
  btCollisionObject* objectOf(const Collider& c) const;
  static Rigidbody* bodyFor(const Collider& c);
  // Where a collider's shape sits in the world for its object's pose.
  static btTransform shapePose(const Collider& c, const Pose& objectPose);

  void step(float dt);

 private:
  void place(Collider& c);  // into the world as its own object or as a compound child
  void unplace(Collider& c);
  void replace(Collider& c);  // places again after its body changed (reports exits)
  // It belongs to another body now, or it is not placed (a static-only shape freed of its body).
  bool misplaced(const Collider& c) const;
  bool makeOwnObject(Collider& c);
  void rebuildBody(Rigidbody& b);
  void rebuildShape(Collider& c);
  void syncCollider(Collider& c);
  void syncBody(Rigidbody& b);
  void writeBack();
  void collectContacts();
  struct Exit {
    PairKey key;
    bool trigger, toA, toB;
    GameObject* bodyObjectA;
    GameObject* bodyObjectB;
    Rigidbody* bodyA;
    Rigidbody* bodyB;
  };
  void takeExits(const Collider& c, std::vector<Exit>& out);
  Exit makeExit(const PairKey& key, const PairState& state) const;
  void deliverExits(const std::vector<Exit>& exits);
  void deliverEnter(const PairKey& key);
  void deliverStay(const PairKey& key);
  void wakeTouching(const Collider& c);
  Vec3 velocityOf(const Collider& c, const Rigidbody* body, bool beforeStep) const;
  Collision makeCollision(Collider& self, Collider& other, Rigidbody* selfBody, Rigidbody* otherBody,
                          const std::vector<ContactPoint>* contacts, bool selfIsA, bool beforeStep) const;
  // Calls `hook` on every enabled component that hears reports for collider `c`.
  template <class F>
  void notify(Collider& c, GameObject* bodyObject, const char* what, F&& hook);
};

}  // namespace detail
}  // namespace engine
