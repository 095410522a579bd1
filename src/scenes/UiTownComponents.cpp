/*
 * Registers the component types of the town's scene flow so that content descriptions can create
 * them by name, taking in the screens' types through their own function. It has to run before the
 * first description that uses one is built.
 */
#include "scenes/UiTownComponents.h"

#include "engine/core/Scene.h"
#include "scenes/GUISwitchManager.h"
#include "scenes/KeepAliveObjectHolder.h"
#include "scenes/LoaderScene.h"
#include "scenes/PlayerSettingsManager.h"
#include "screens/ScreenComponents.h"

namespace scenes {

void registerUiTownComponents() {
  screens::registerScreenComponents();  // the loader's splash among them
  engine::ComponentTypes::add<LoaderScene>();
  engine::ComponentTypes::add<KeepAliveObjectHolder>();
  engine::ComponentTypes::add<CarModObjectManager>();
  engine::ComponentTypes::add<PlayerSettingsManager>();
  engine::ComponentTypes::add<GUISwitchManager>();
}

}  // namespace scenes
