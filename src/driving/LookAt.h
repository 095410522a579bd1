#pragma once
// A small camera helper a scene may place: turns its object to face `target` every frame.
#include <string>

#include "engine/core/Component.h"

namespace engine {
class GameObject;
}  // namespace engine

namespace driving {

class LookAt : public engine::Component {
  ENGINE_COMPONENT(LookAt)
 public:
  engine::Ref<engine::GameObject> target;
  void configure(const nlohmann::json& settings) override;
  void awake() override;
  void update() override;

 private:
  std::string targetPath_;
};

}  // namespace driving
