#pragma once
// The loader scene's one component: once started it loads the main scene in the background,
// which replaces the loader scene when it is ready.
#include <memory>
#include <string>

#include "engine/core/Component.h"

namespace engine {
struct SceneLoad;
}

namespace scenes {

class LoaderScene : public engine::Component {
  ENGINE_COMPONENT(LoaderScene)
 public:
  static constexpr const char* kSceneName = "Loader";
  std::string mainScene = "Main";
  std::shared_ptr<engine::SceneLoad> load;

  // Settings: "mainScene".
  void configure(const nlohmann::json& settings) override;
  void start() override;
};

}  // namespace scenes
