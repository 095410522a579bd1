#pragma once
// A sphere of `radius` (m) around the collider's centre; the largest axis of the object's scale
// scales it.
#include "engine/physics/Collider.h"

namespace engine {

class SphereCollider : public Collider {
  ENGINE_COMPONENT(SphereCollider)
 public:
  float radius() const { return radius_; }
  void setRadius(float radius);
  void configure(const nlohmann::json& settings) override;

 protected:
  std::unique_ptr<btCollisionShape> makeShape(const Vec3& scale) const override;
  float volume(const Vec3& scale) const override;

 private:
  float radius_ = 0.5f;
};

}  // namespace engine
