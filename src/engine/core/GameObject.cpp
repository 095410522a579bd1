/*
 * Computes world poses, keeps the object tree consistent and turns changes of active state into
 * component callbacks. Only local poses are stored: world getters walk up the parents on every
 * call, and world setters convert back into the parent's space. setActive and setParent both end
 * in refreshActive, which carries the active state down the tree and has the world activate or
 * deactivate components. An object sits in its parent's children_ or, without a parent, in the
 * world's roots_, so parent_ and those lists must change together.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>
#include <spdlog/spdlog.h>

#include "engine/core/Device.h"
#include "engine/core/World.h"

namespace engine {

// ---- Transform ----

Vec3 Transform::position() const {
  const GameObject* p = owner_.parent();
  return p ? p->transform().transformPoint(localPosition_) : localPosition_;
}

Quat Transform::rotation() const {
  const GameObject* p = owner_.parent();
  return p ? glm::normalize(p->transform().rotation() * localRotation_) : localRotation_;
}

// Scales multiply axis by axis and rotations are ignored, so under a rotated parent with uneven
// scale this only approximates the true world scale.
Vec3 Transform::lossyScale() const {
  const GameObject* p = owner_.parent();
  return p ? p->transform().lossyScale() * localScale_ : localScale_;
}

void Transform::setPosition(const Vec3& p) {
  const GameObject* parent = owner_.parent();
  localPosition_ = parent ? parent->transform().inverseTransformPoint(p) : p;
  ++edits_;
}

void Transform::setRotation(const Quat& q) {
  const GameObject* parent = owner_.parent();
  localRotation_ = glm::normalize(parent ? glm::inverse(parent->transform().rotation()) * q : q);
  ++edits_;
}

// Counters only grow, so one write anywhere up the chain raises the sum: 3 here, 5 and 1 above
// give 9, and a write to the parent makes it 10.
uint64_t Transform::poseStamp() const {
  uint64_t stamp = edits_;
  for (const GameObject* p = owner_.parent(); p; p = p->parent()) stamp += p->transform().edits_;
  return stamp;
}

Mat4 Transform::localToWorldMatrix() const {
  // Scale applies first, then rotation, then translation. With scale 2 and position (5,0,0),
  // unrotated, local (1,0,0) lands on 7; translating before scaling would give 12.
  Mat4 local = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
               glm::scale(Mat4(1.0f), localScale_);
  const GameObject* p = owner_.parent();
  return p ? p->transform().localToWorldMatrix() * local : local;
}

Mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

Vec3 Transform::transformPoint(const Vec3& local) const {
  return Vec3(localToWorldMatrix() * Vec4(local, 1.0f));
}

Vec3 Transform::inverseTransformPoint(const Vec3& world) const {
  return Vec3(worldToLocalMatrix() * Vec4(world, 1.0f));
}

Vec3 Transform::transformVector(const Vec3& local) const {
  // The zero w drops the translation; unlike transformDirection, scale still applies.
  return Vec3(localToWorldMatrix() * Vec4(local, 0.0f));
}

void Transform::translate(const Vec3& delta, bool worldSpace) {
  if (worldSpace) setPosition(position() + delta);
  else setPosition(position() + transformDirection(delta));
}

void Transform::rotate(const Vec3& eulerDeg, bool worldSpace) {
  Quat r = fromEuler(eulerDeg);
  // Multiplying on the left turns about the world axes, on the right about the object's own.
  if (worldSpace) setRotation(r * rotation());
  else setLocalRotation(localRotation_ * r);
}

void Transform::rotateAround(const Vec3& point, const Vec3& axisDir, float degrees) {
  Quat r = angleAxis(degrees, axisDir);
  // The offset from the point is turned and added back: x = 3 turned 180 degrees about a vertical
  // axis through x = 1 goes from offset 2 to -2, ending at x = -1.
  setPosition(point + r * (position() - point));
  setRotation(r * rotation());
}

void Transform::lookAt(const Vec3& target, const Vec3& worldUp) {
  Vec3 dir = target - position();
  if (glm::length(dir) < 1e-6f) return;
  setRotation(lookRotation(dir, worldUp));
}

// ---- GameObject ----

GameObject::GameObject(World& world, std::string name) : world_(world), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

Device& GameObject::device() const { return world_.device(); }

void GameObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  // Under an inactive parent the effective state stays false, so only the flag changes and no
  // callback runs.
  refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void GameObject::refreshActive(bool parentActive) {
  const bool now = parentActive && activeSelf_;
  // An unchanged state ends the descent here, since the children depend on this object only
  // through it.
  if (now == activeInHierarchy_ || destroyed()) return;
  activeInHierarchy_ = now;
  // Callbacks may add or remove components and children: walk copies.
  std::vector<Component*> comps;
  comps.reserve(components_.size());
  for (auto& c : components_) comps.push_back(c.get());
  for (Component* c : comps) {
    if (c->destroyed()) continue;
    if (now) {
      world_.activateComponent(c);
    } else {
      world_.deactivateComponent(c);
      // Deactivating the object ends its components' routines; disabling a single component
      // through setEnabled does not.
      world_.device().routines().stopAll(c);
    }
    // The nested call has already walked the components and children with the newer state, so
    // finishing this walk would undo it.
    if (activeInHierarchy_ != now) return;  // a callback switched it back
  }
  std::vector<GameObject*> kids = children_;
  // A callback may have moved a child to another parent, whose state then governs it.
  for (GameObject* child : kids)
    if (!child->destroyed() && child->parent_ == this) child->refreshActive(activeInHierarchy_);
}

void GameObject::dontDestroyOnLoad() {
  // Only roots persist, so a nested object is detached first; setParent clears the flag when the
  // object goes under a parent again.
  if (parent_) setParent(nullptr, true);
  persistent_ = true;
}

void GameObject::setParent(GameObject* parent, bool keepWorldPose) {
  if (parent == parent_) return;
  // A cycle would make every walk up the parents endless.
  if (parent == this || (parent && parent->isChildOf(this))) {
    world_.device().log().error("Cannot make {} a child of {}: it would contain itself", name_, parent->name_);
    return;
  }
  // The world pose is read through the old parent, so it must be taken before parent_ changes.
  const Vec3 worldPos = transform_.position();
  const Quat worldRot = transform_.rotation();
  const Vec3 worldScale = transform_.lossyScale();
  world_.detachFromParent(this);
  parent_ = parent;
  if (parent) {
    parent->children_.push_back(this);
    persistent_ = false;
  } else {
    world_.roots_.push_back(this);
  }
  if (keepWorldPose) {
    transform_.setPosition(worldPos);
    transform_.setRotation(worldRot);
    Vec3 ps = parent ? parent->transform_.lossyScale() : Vec3(1);
    // World scale 6 under a parent scale of 2 gives local 3. A zero parent axis cannot be divided
    // by, so the world value is stored as it is.
    transform_.setLocalScale(Vec3(ps.x != 0 ? worldScale.x / ps.x : worldScale.x,
                                  ps.y != 0 ? worldScale.y / ps.y : worldScale.y,
                                  ps.z != 0 ? worldScale.z / ps.z : worldScale.z));
  }
  // Runs last so that callbacks see the new parent and pose.
  refreshActive(parent ? parent->activeInHierarchy_ : true);
}

GameObject* GameObject::root() {
  GameObject* g = this;
  while (g->parent_) g = g->parent_;
  return g;
}

size_t GameObject::siblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : world_.roots_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? 0 : static_cast<size_t>(it - list.begin());
}

GameObject* GameObject::findChild(std::string_view name) const {
  for (GameObject* c : children_)
    if (!c->destroyed() && c->name_ == name) return c;
  return nullptr;
}

GameObject* GameObject::find(std::string_view path) const {
  const GameObject* at = this;
  size_t start = 0;
  while (at && start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string_view part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    // Empty parts are skipped, so "/A//B/" finds the same object as "A/B".
    if (!part.empty()) at = at->findChild(part);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  // A path without any names never leaves this object and answers null.
  return const_cast<GameObject*>(at == this ? nullptr : at);
}

GameObject* GameObject::findInDescendants(std::string_view name) {
  // A destroyed object is not returned itself, but its children are still searched.
  if (name_ == name && !destroyed()) return this;
  for (GameObject* c : children_)
    if (GameObject* f = c->findInDescendants(name)) return f;
  return nullptr;
}

bool GameObject::isChildOf(const GameObject* ancestor) const {
  for (const GameObject* p = parent_; p; p = p->parent_)
    if (p == ancestor) return true;
  return false;
}

Component* GameObject::attach(std::unique_ptr<Component> component, unsigned phases) {
  Component* c = component.get();
  // The owner is set only now, after the component's constructor has run, and must precede
  // registration and activation because transform(), world() and device() go through it.
  c->gameObject_ = this;
  c->phases_ = phases;
  components_.push_back(std::move(component));
  world_.registerComponent(c);
  // On an inactive object activation waits for refreshActive.
  if (activeInHierarchy_ && !destroyed()) world_.activateComponent(c);
  return c;
}

// ---- Component ----

Component::~Component() = default;

Transform& Component::transform() const { return gameObject_->transform(); }
World& Component::world() const { return gameObject_->world(); }
Device& Component::device() const { return gameObject_->device(); }
spdlog::logger& Component::log() const { return device().log(); }

void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // On an inactive object only the flag is stored.
  if (!gameObject_->activeInHierarchy() || destroyed()) return;
  if (enabled) world().activateComponent(this);
  else world().deactivateComponent(this);
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyed() && gameObject_->activeInHierarchy();
}

void Component::configure(const nlohmann::json&) {}

RoutineHandle Component::startRoutine(Routine routine) {
  // enabled_ is not checked, so a disabled component on an active object can still start routines.
  // A refused start returns an empty handle.
  if (destroyed() || !gameObject_->activeInHierarchy()) {
    log().warn("{} on {} cannot start a routine: its object is inactive or destroyed", typeName(),
               gameObject_->name());
    return {};
  }
  return device().routines().start(std::move(routine), this);
}

void Component::stopRoutine(RoutineHandle handle) { device().routines().stop(handle); }
void Component::stopAllRoutines() { device().routines().stopAll(this); }

}  // namespace engine
