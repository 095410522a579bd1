#pragma once
// Identity and lifetime of engine objects. Game code keeps references to other objects as Ref<T>:
// a Ref reads as null once its object is destroyed, so a stale reference is an ordinary
// "is it still there?" test instead of a dangling pointer.
#include <atomic>
#include <cstdint>
#include <memory>

namespace engine {

struct ObjectLife {
  bool alive = true;
};

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  uint64_t instanceId() const { return id_; }
  // True from the moment the object is marked for destruction.
  bool destroyed() const { return destroyed_; }

 protected:
  void markDestroyed() { destroyed_ = true; }
  friend class World;
  template <class T>
  friend class Ref;
  std::shared_ptr<ObjectLife> life_;

 private:
  uint64_t id_;
  bool destroyed_ = false;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) : ptr_(object) {
    if (object) life_ = static_cast<const Object*>(object)->life_;
  }
  template <class U>
  Ref(const Ref<U>& other) : life_(other.life_), ptr_(other.ptr_) {}

  // The object, or null once it is destroyed (or marked for destruction).
  T* get() const { return life_ && life_->alive && !ptr_->destroyed() ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
  // Whether this names `p` and `p` still exists, even while it is marked for destruction (its
  // own destroy hook asks this, when get() already reads null).
  bool refersTo(const T* p) const { return p && life_ && life_->alive && ptr_ == p; }
  void reset() {
    life_.reset();
    ptr_ = nullptr;
  }

 private:
  template <class U>
  friend class Ref;
  std::shared_ptr<ObjectLife> life_;
  T* ptr_ = nullptr;
};

}  // namespace engine
