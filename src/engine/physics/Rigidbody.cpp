/*
 * Keeps a body's settings as plain fields and passes changes on to its Bullet body while it is in
 * a physics world. Enabling adds the body to the world and disabling or destroying removes it, and
 * in between setters either apply properties at once or mark the body for a rebuild. Code that
 * needs the Bullet body fetches it through one helper, which first lets the world finish pending
 * rebuilds. Without a Bullet body, velocities are held in pending fields and forces are dropped.
 * Kinematic moves are only recorded in the shared slot, as a target pose for the step.
 */
#include "engine/physics/Rigidbody.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "engine/core/ContentFields.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

using detail::toBt;
using detail::toQuat;
using detail::toVec;

namespace {
// The Bullet body, built if the body waits for it; null while the Rigidbody is out of the world.
btRigidBody* liveBody(const detail::BodySlot& slot) {
  // Without a world there is nothing to flush, so callers must handle null and fall back to their
  // own fields or do nothing.
  if (!slot.physics) return nullptr;
  // The flush happens on demand, so even const getters can trigger a rebuild. Several setters in a
  // row only mark the body dirty, and the next access pays for one rebuild.
  if (!slot.rigid || slot.dirty) slot.physics->world().flush();
  return slot.rigid.get();
}

// World inertia tensor (kg m^2) of a body.
// Game code that hands the physics something that is not a number gets an error in the log and
// no effect: Bullet would carry it into every body it touches.
bool usable(const Rigidbody& b, const Vec3& v, const char* what) {
  if (detail::finite(v)) return true;
  b.log().error("Rigidbody.{} on {}: the vector is not a number", what, b.gameObject().name());
  return false;
}

// The body's frame is the principal frame, so its basis turns the principal moments to world.
btMatrix3x3 worldInertia(const btRigidBody& body, const Vec3& principal) {
  // Computes R * diag(principal) * R^T. With principal moments (1, 2, 3) and a quarter turn about
  // z, the world diagonal becomes (2, 1, 3), because the body's x axis now points along world y.
  const btMatrix3x3 r = body.getWorldTransform().getBasis();
  return r * btMatrix3x3(principal.x, 0, 0, 0, principal.y, 0, 0, 0, principal.z) * r.transpose();
}
}  // namespace

Rigidbody::Rigidbody() : slot_(std::make_unique<detail::BodySlot>()) {}

Rigidbody::~Rigidbody() {
  // The world lists bodies by raw pointer, so one that is still registered has to leave before its
  // memory goes.
  if (slot_->physics) slot_->physics->world().removeBody(*this);
}

void Rigidbody::onEnable() { Physics::of(device()).world().addBody(*this); }

void Rigidbody::onDisable() {
  if (slot_->physics) slot_->physics->world().removeBody(*this);
}

void Rigidbody::onDestroy() {}

void Rigidbody::changed(bool rebuild) {
  // Out of the world only the fields hold the new value, and there is no Bullet body to update.
  if (!slot_->physics) return;
  // A rebuild is deferred until the next flush, while plain properties are applied immediately.
  if (rebuild) slot_->physics->world().markBodyDirty(*this);
  else slot_->physics->world().applyBodyProperties(*this);
}

void Rigidbody::setMass(float kg) {
  // The floor keeps a zero or negative mass out of the ratio below, where mass_ is the divisor at
  // the next change. Going from 2 kg to 6 kg gives a ratio of 3 and triples the inertia, while a
  // custom tensor stays as it was set.
  kg = std::max(kg, 1e-6f);
  if (kg == mass_) return;
  // The inertia grows with the mass for the same shapes.
  if (!customInertia_) slot_->inertia *= kg / mass_;
  mass_ = kg;
  changed(false);
}

void Rigidbody::setDrag(float perSecond) { drag_ = std::max(0.0f, perSecond); }
void Rigidbody::setAngularDrag(float perSecond) { angularDrag_ = std::max(0.0f, perSecond); }

void Rigidbody::setUseGravity(bool use) {
  if (use == useGravity_) return;
  useGravity_ = use;
  changed(false);
}

void Rigidbody::setIsKinematic(bool kinematic) {
  if (kinematic == isKinematic_) return;
  isKinematic_ = kinematic;
  // The body leaves the world and comes back as the other kind: its pairs report their exits
  // now and enter again at the next step if they still touch (a camera resets its contacts so).
  if (detail::PhysicsWorld* w = slot_->physics ? &slot_->physics->world() : nullptr) {
    // Needs isKinematic_ already switched, so that the body is added as its new kind. The world
    // pointer is taken beforehand, so addBody does not depend on what removal does to the slot.
    w->removeBody(*this);
    w->addBody(*this);
  }
}

void Rigidbody::setConstraints(RigidbodyConstraints constraints) {
  constraints_ = constraints;
  changed(false);
}

Vec3 Rigidbody::velocity() const {
  const btRigidBody* b = liveBody(*slot_);
  return b ? toVec(b->getLinearVelocity()) : pendingVelocity_;
}

void Rigidbody::setVelocity(const Vec3& v) {
  // A kinematic body ignores the call silently, since the flag is tested before the vector and
  // nothing is logged.
  if (isKinematic_ || !usable(*this, v, "setVelocity")) return;
  if (btRigidBody* b = liveBody(*slot_)) {
    b->setLinearVelocity(toBt(v));
    // Bullet does not move a sleeping body, so a new velocity would have no effect until something
    // else woke it.
    b->activate(true);
  } else {
    // velocity() returns this value for as long as there is no Bullet body.
    pendingVelocity_ = v;
  }
}

Vec3 Rigidbody::angularVelocity() const {
  const btRigidBody* b = liveBody(*slot_);
  return b ? toVec(b->getAngularVelocity()) : pendingAngularVelocity_;
}

void Rigidbody::setAngularVelocity(const Vec3& w) {
  if (isKinematic_ || !usable(*this, w, "setAngularVelocity")) return;
  if (btRigidBody* b = liveBody(*slot_)) {
    b->setAngularVelocity(toBt(w));
    b->activate(true);
  } else {
    pendingAngularVelocity_ = w;
  }
}

Vec3 Rigidbody::getPointVelocity(const Vec3& worldPoint) const {
  const btRigidBody* b = liveBody(*slot_);
  if (!b) return pendingVelocity_;
  // Bullet expects the point as a world-axis offset from the centre of mass and adds spin cross
  // offset to the linear velocity. A spin of (0, 0, 2) at offset (1, 0, 0) adds (0, 2, 0).
  return toVec(b->getVelocityInLocalPoint(toBt(worldPoint) - b->getCenterOfMassPosition()));
}

Vec3 Rigidbody::getRelativePointVelocity(const Vec3& localPoint) const {
  return getPointVelocity(transform().transformPoint(localPoint));
}

void Rigidbody::addForce(const Vec3& force, ForceMode mode) {
  btRigidBody* b = liveBody(*slot_);
  if (!b || isKinematic_ || !usable(*this, force, "addForce")) return;
  const btVector3 f = toBt(force);
  // Bullet divides by the mass, so the two mass-independent modes multiply by it first. For a 2 kg
  // body an Acceleration of 3 becomes a force of 6, and a VelocityChange of 3 an impulse of 6,
  // which changes the velocity by 3.
  switch (mode) {
    case ForceMode::Force: b->applyCentralForce(f); break;
    case ForceMode::Acceleration: b->applyCentralForce(f * mass_); break;
    case ForceMode::Impulse: b->applyCentralImpulse(f); break;
    case ForceMode::VelocityChange: b->applyCentralImpulse(f * mass_); break;
  }
  b->activate(true);
}

void Rigidbody::addRelativeForce(const Vec3& localForce, ForceMode mode) {
  // Only the rotation is applied, so the object's scale does not alter the strength of the force.
  addForce(transform().rotation() * localForce, mode);
}

void Rigidbody::addForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode) {
  btRigidBody* b = liveBody(*slot_);
  if (!b || isKinematic_ || !usable(*this, force, "addForceAtPosition") || !usable(*this, worldPoint, "addForceAtPosition")) return;
  const btVector3 f = toBt(force);
  // The offset is taken from the centre of mass, not the object's origin. A force through the
  // centre of mass gives a zero arm or one parallel to the force, and so no torque.
  const btVector3 arm = toBt(worldPoint) - b->getCenterOfMassPosition();
  switch (mode) {
    case ForceMode::Force: b->applyForce(f, arm); break;
    case ForceMode::Acceleration: b->applyForce(f * mass_, arm); break;
    case ForceMode::Impulse: b->applyImpulse(f, arm); break;
    case ForceMode::VelocityChange: b->applyImpulse(f * mass_, arm); break;
  }
  b->activate(true);
}

void Rigidbody::addTorque(const Vec3& torque, ForceMode mode) {
  btRigidBody* b = liveBody(*slot_);
  if (!b || isKinematic_ || !usable(*this, torque, "addTorque")) return;
  const btVector3 t = toBt(torque);
  switch (mode) {
    case ForceMode::Force: b->applyTorque(t); break;
    // Bullet multiplies torque by the inverse world inertia, so multiplying by the inertia first
    // leaves the requested angular acceleration. With all moments at 2, a request of (0, 3, 0) is
    // applied as a torque of (0, 6, 0).
    case ForceMode::Acceleration: b->applyTorque(worldInertia(*b, slot_->inertia) * t); break;
    case ForceMode::Impulse: b->applyTorqueImpulse(t); break;
    case ForceMode::VelocityChange:
      b->applyTorqueImpulse(worldInertia(*b, slot_->inertia) * t);
      break;
  }
  b->activate(true);
}

void Rigidbody::addRelativeTorque(const Vec3& localTorque, ForceMode mode) {
  addTorque(transform().rotation() * localTorque, mode);
}

Vec3 Rigidbody::centerOfMass() const {
  // The slot's value is read only after liveBody has run, since a pending rebuild may change it.
  if (liveBody(*slot_)) return toVec(slot_->centerOfMass.getOrigin());
  return customCenter_ ? customCenterValue_ : Vec3(0);
}

void Rigidbody::setCenterOfMass(const Vec3& local) {
  customCenter_ = true;
  customCenterValue_ = local;
  // The centre of mass is the origin of the body frame in which the compound's children are
  // placed, so moving it takes a rebuild and not just a property update.
  changed(true);
}

void Rigidbody::resetCenterOfMass() {
  customCenter_ = false;
  changed(true);
}

Vec3 Rigidbody::worldCenterOfMass() const {
  if (const btRigidBody* b = liveBody(*slot_)) return toVec(b->getCenterOfMassPosition());
  // With no Bullet body and no custom centre, centerOfMass() is zero and this is simply the
  // object's position.
  return transform().position() + transform().rotation() * centerOfMass();
}

Vec3 Rigidbody::inertiaTensor() const {
  // Called for its flush alone; the returned pointer is not needed. It lets a dirty body be
  // rebuilt before the slot is read.
  liveBody(*slot_);
  return slot_->inertia;
}

Quat Rigidbody::inertiaTensorRotation() const {
  liveBody(*slot_);
  return toQuat(slot_->centerOfMass.getRotation());
}

void Rigidbody::setInertiaTensor(const Vec3& principalMoments) {
  customInertia_ = true;
  // Each moment is raised to at least 1e-6 separately, so (0, 5, 0) becomes (1e-6, 5, 1e-6) and no
  // axis is left with zero inertia.
  customInertiaValue_ = glm::max(principalMoments, Vec3(1e-6f));
  changed(true);
}

void Rigidbody::resetInertiaTensor() {
  customInertia_ = false;
  changed(true);
}

Vec3 Rigidbody::position() const { return transform().position(); }
Quat Rigidbody::rotation() const { return transform().rotation(); }

void Rigidbody::setPosition(const Vec3& p) {
  if (!usable(*this, p, "setPosition")) return;
  transform().setPosition(p);
  // The transform must be written first, because the sync takes the body's pose from the object.
  if (liveBody(*slot_)) slot_->physics->world().syncBodyNow(*this);
}

void Rigidbody::setRotation(const Quat& q) {
  if (!detail::finite(q)) {
    log().error("Rigidbody.setRotation on {}: the rotation is not a number", gameObject().name());
    return;
  }
  transform().setRotation(q);
  if (liveBody(*slot_)) slot_->physics->world().syncBodyNow(*this);
}

void Rigidbody::movePosition(const Vec3& p) {
  if (!usable(*this, p, "movePosition")) return;
  if (!isKinematic_) {
    setPosition(p);
    return;
  }
  // The first move of a step fills in the half of the pose it does not set. If moveRotation came
  // earlier, moveTarget is already true and its rotation is kept, so the two calls combine in
  // either order.
  if (!slot_->moveTarget) slot_->targetRotation = transform().rotation();
  slot_->targetPosition = p;
  slot_->moveTarget = true;
}

void Rigidbody::moveRotation(const Quat& q) {
  // A rotation that is not finite also goes this way, so that setRotation logs the error and drops
  // it before it can become a target.
  if (!isKinematic_ || !detail::finite(q)) {
    setRotation(q);
    return;
  }
  if (!slot_->moveTarget) slot_->targetPosition = transform().position();
  slot_->targetRotation = glm::normalize(q);
  slot_->moveTarget = true;
}

bool Rigidbody::isSleeping() const {
  const btRigidBody* b = liveBody(*slot_);
  return b && b->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::sleep() {
  btRigidBody* b = liveBody(*slot_);
  if (!b || isKinematic_) return;
  b->setLinearVelocity(btVector3(0, 0, 0));
  b->setAngularVelocity(btVector3(0, 0, 0));
  // The forced variant sets the state even where Bullet's ordinary setter would refuse, as on a
  // body with deactivation disabled. The velocities are cleared first so that the body does not
  // resume its old motion when woken.
  b->forceActivationState(ISLAND_SLEEPING);
}

void Rigidbody::wakeUp() {
  if (btRigidBody* b = liveBody(*slot_)) b->activate(true);
}

void Rigidbody::configure(const nlohmann::json& settings) {
  static const ContentFields<Rigidbody> fields{
      {"mass", &Rigidbody::setMass},           {"drag", &Rigidbody::setDrag},
      {"angularDrag", &Rigidbody::setAngularDrag}, {"useGravity", &Rigidbody::setUseGravity},
      {"isKinematic", &Rigidbody::setIsKinematic}, {"centerOfMass", &Rigidbody::setCenterOfMass}};
  fields.read(settings, *this);
  // The flag is added to the constraints already set, so frozen position axes survive. A missing
  // or false value leaves the constraints alone and does not unfreeze anything.
  if (settings.value("freezeRotation", false)) setConstraints(constraints_ | RigidbodyConstraints::FreezeRotation);
}

}  // namespace engine
