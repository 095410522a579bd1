#include "driving/DrivingComponents.h"

#include "driving/CarLightManager.h"
#include "driving/Car_Move.h"
#include "driving/DriveBot.h"
#include "driving/FillGasTank.h"
#include "driving/GasTank.h"
#include "driving/PlayerDriftManager.h"
#include "driving/TarvexJoystick.h"
#include "driving/guiTouchesManager.h"
#include "driving/shakeAnimation.h"
#include "engine/core/Scene.h"

namespace driving {

void registerDrivingComponents() {
  engine::ComponentTypes::add<Car_Move>();
  engine::ComponentTypes::add<CarLightManager>();
  engine::ComponentTypes::add<GasTank>();
  engine::ComponentTypes::add<FillGasTank>();
  engine::ComponentTypes::add<PlayerDriftManager>();
  engine::ComponentTypes::add<shakeAnimation>();
  engine::ComponentTypes::add<guiTouchesManager>();
  engine::ComponentTypes::add<TarvexJoystick>();
  engine::ComponentTypes::add<DriveBot>();
}

}  // namespace driving
