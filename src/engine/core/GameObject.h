#pragma once
// Objects of the world: a name, a tag, a layer, an active flag, ordered children and a transform,
// with components attached. The world owns every object; parents and children point at each other.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class GameObject;
class World;

// Position, rotation and scale, local to the parent (or the world for a root).
class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(owner) {}

  GameObject& gameObject() const { return owner_; }

  const Vec3& localPosition() const { return localPosition_; }
  const Quat& localRotation() const { return localRotation_; }
  const Vec3& localScale() const { return localScale_; }
  void setLocalPosition(const Vec3& p) {
    localPosition_ = p;
    ++edits_;
  }
  void setLocalRotation(const Quat& q) {
    localRotation_ = glm::normalize(q);
    ++edits_;
  }
  void setLocalScale(const Vec3& s) {
    localScale_ = s;
    ++edits_;
  }
  Vec3 localEulerAngles() const { return toEuler(localRotation_); }
  void setLocalEulerAngles(const Vec3& deg) { setLocalRotation(fromEuler(deg)); }

  // Grows with every write to the local pose of this transform or of any of its ancestors. Under
  // the same parents, an unchanged stamp means an unchanged world pose, so a caller that keeps
  // a copy of the world pose can skip computing it again (the physics does, every step).
  uint64_t poseStamp() const;

  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossyScale() const;
  void setPosition(const Vec3& p);
  void setRotation(const Quat& q);
  void setPositionAndRotation(const Vec3& p, const Quat& q) {
    setPosition(p);
    setRotation(q);
  }
  Vec3 eulerAngles() const { return toEuler(rotation()); }
  void setEulerAngles(const Vec3& deg) { setRotation(fromEuler(deg)); }

  Vec3 forward() const { return rotation() * axis::forward; }
  Vec3 right() const { return rotation() * axis::right; }
  Vec3 up() const { return rotation() * axis::up; }

  Mat4 localToWorldMatrix() const;
  Mat4 worldToLocalMatrix() const;
  Vec3 transformPoint(const Vec3& local) const;
  Vec3 inverseTransformPoint(const Vec3& world) const;
  Vec3 transformDirection(const Vec3& local) const { return rotation() * local; }
  Vec3 inverseTransformDirection(const Vec3& world) const { return glm::inverse(rotation()) * world; }
  Vec3 transformVector(const Vec3& local) const;

  void translate(const Vec3& delta, bool worldSpace = false);
  void rotate(const Vec3& eulerDeg, bool worldSpace = false);
  void rotateAround(const Vec3& point, const Vec3& axisDir, float degrees);
  void lookAt(const Vec3& target, const Vec3& worldUp = axis::up);

 private:
  GameObject& owner_;
  Vec3 localPosition_{0, 0, 0};
  Quat localRotation_ = identityQuat();
  Vec3 localScale_{1, 1, 1};
  uint64_t edits_ = 0;  ///< writes to the local pose
};

class GameObject : public Object {
 public:
  GameObject(World& world, std::string name);
  ~GameObject() override;

  World& world() const { return world_; }
  Device& device() const;

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  bool compareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void setLayer(int layer) { layer_ = layer; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);

  // Survives scene loads (only a root object can).
  void dontDestroyOnLoad();
  bool persistent() const { return persistent_; }

  // Hierarchy. setParent(nullptr) makes a root. With keepWorldPose the world pose stays as it
  // was; otherwise the local pose stays.
  GameObject* parent() const { return parent_; }
  void setParent(GameObject* parent, bool keepWorldPose = true);
  GameObject* root();
  size_t childCount() const { return children_.size(); }
  GameObject* child(size_t index) const { return index < children_.size() ? children_[index] : nullptr; }
  const std::vector<GameObject*>& children() const { return children_; }
  size_t siblingIndex() const;
  // The first direct child of that name.
  GameObject* findChild(std::string_view name) const;
  // A descendant by path of child names ("Seats/DriverSeat"); inactive objects are found too.
  GameObject* find(std::string_view path) const;
  // The first object of that name among this one and all its descendants, depth first.
  GameObject* findInDescendants(std::string_view name);
  bool isChildOf(const GameObject* ancestor) const;

  // Components.
  template <class T, class... Args>
  T* addComponent(Args&&... args);
  template <class T>
  T* getComponent() const;
  template <class T>
  std::vector<T*> getComponents() const;
  template <class T>
  T* getComponentInChildren(bool includeInactive = false);
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false);
  template <class T>
  T* getComponentInParent();
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  Ref<GameObject> ref() { return Ref<GameObject>(this); }

 private:
  friend class World;
  friend class Component;
  Component* attach(std::unique_ptr<Component> component, unsigned phases);
  void refreshActive(bool parentActive);
  template <class F>
  void forEachInTree(bool includeInactive, F&& f);

  World& world_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool persistent_ = false;
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Transform transform_;
};

template <class T, class... Args>
T* GameObject::addComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>, "components derive from engine::Component");
  auto component = std::make_unique<T>(std::forward<Args>(args)...);
  T* raw = component.get();
  attach(std::move(component), phasesOf<T>());
  return raw;
}

template <class T>
T* GameObject::getComponent() const {
  for (const auto& c : components_)
    if (!c->destroyed())
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponents() const {
  std::vector<T*> out;
  for (const auto& c : components_)
    if (!c->destroyed())
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  return out;
}

template <class F>
void GameObject::forEachInTree(bool includeInactive, F&& f) {
  if (!includeInactive && !activeInHierarchy_) return;
  if (!f(*this)) return;
  for (GameObject* c : children_) c->forEachInTree(includeInactive, f);
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) {
  T* found = nullptr;
  forEachInTree(includeInactive, [&](GameObject& go) {
    if (found) return false;
    found = go.getComponent<T>();
    return found == nullptr;
  });
  return found;
}

template <class T>
std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) {
  std::vector<T*> out;
  forEachInTree(includeInactive, [&](GameObject& go) {
    for (T* t : go.getComponents<T>()) out.push_back(t);
    return true;
  });
  return out;
}

template <class T>
T* GameObject::getComponentInParent() {
  for (GameObject* go = this; go; go = go->parent_)
    if (T* t = go->getComponent<T>()) return t;
  return nullptr;
}

template <class T>
T* Component::getComponent() const {
  return gameObject_->getComponent<T>();
}

}  // namespace engine
