#pragma once
// A box of `size` (m, full edge lengths in local space) around the collider's centre.
#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider : public Collider {
  ENGINE_COMPONENT(BoxCollider)
 public:
  const Vec3& size() const { return size_; }
  void setSize(const Vec3& size);
  void configure(const nlohmann::json& settings) override;

 protected:
  std::unique_ptr<btCollisionShape> makeShape(const Vec3& scale) const override;
  float volume(const Vec3& scale) const override;

 private:
  Vec3 size_{1, 1, 1};
};

}  // namespace engine
