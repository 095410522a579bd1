#pragma once
// The loader scene's one component. On a device with a screen it first shows the splash (the
// AnimatedGifDrawer beside it, with the game's name over it) until the animation has played once;
// then, or at once on a headless device, it loads the main scene in the background, which
// replaces the loader scene when it is ready.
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
  bool splash = true;  ///< show the splash first (on a device with a screen)
  std::shared_ptr<engine::SceneLoad> load;

  // Settings: "mainScene", "splash".
  void configure(const nlohmann::json& settings) override;
  void start() override;
  void update() override;
  void onGUI() override;

 private:
  bool splashShowing() const;
};

}  // namespace scenes
