#include "ui/UiTownComponents.h"

#include "engine/core/Scene.h"
#include "ui/KeepAliveObjectHolder.h"
#include "ui/LoaderScene.h"
#include "ui/PlayerSettingsManager.h"

namespace ui {

void registerUiTownComponents() {
  engine::ComponentTypes::add<LoaderScene>();
  engine::ComponentTypes::add<KeepAliveObjectHolder>();
  engine::ComponentTypes::add<CarModObjectManager>();
  engine::ComponentTypes::add<PlayerSettingsManager>();
}

}  // namespace ui
