#include "scenes/LoaderScene.h"

#include <nlohmann/json.hpp>

#include "engine/core/Device.h"
#include "engine/core/Scene.h"

namespace scenes {

void LoaderScene::configure(const nlohmann::json& s) { mainScene = s.value("mainScene", mainScene); }

void LoaderScene::start() { load = device().scenes().loadSceneAsync(mainScene); }

}  // namespace scenes
