/*
 * Adds the driving components to engine::ComponentTypes in one place: the car and its parts, the
 * controls, the bot, the cameras and the map marker. It has to run before content that uses these
 * types is built; registerDrivingContentTypes() calls it together with the engine's own
 * registrations, ahead of the dashboard template. A new driving component needs both its include
 * and its add line here.
 */
#include "driving/DrivingComponents.h"

#include "driving/CampFirstPersonAreaTrigger.h"
#include "driving/CarCamera.h"
#include "driving/CarLightManager.h"
#include "driving/Car_Move.h"
#include "driving/DisableLightInIfThisCamIsOn.h"
#include "driving/DontDrawFar.h"
#include "driving/DriveBot.h"
#include "driving/FillGasTank.h"
#include "driving/FirstPersonCameraController.h"
#include "driving/GasTank.h"
#include "driving/LookAt.h"
#include "driving/PlayerDriftManager.h"
#include "driving/SmoothFollowCSharp.h"
#include "driving/SwitchCamera.h"
#include "driving/TarvexCameraLookAround.h"
#include "driving/TarvexJoystick.h"
#include "driving/TouchCamera.h"
#include "driving/ZelvanCarMapSignal.h"
#include "driving/ZelvanSmoothFollow.h"
#include "driving/guiTouchesManager.h"
#include "driving/lookAround.h"
#include "driving/shakeAnimation.h"
#include "engine/core/Scene.h"

namespace driving {

// buildDrivingGround() reaches this on each call, so building a second ground in the same process
// runs the whole list again.
void registerDrivingComponents() {
  engine::ComponentTypes::add<Car_Move>();
  engine::ComponentTypes::add<CarLightManager>();
  engine::ComponentTypes::add<GasTank>();
  engine::ComponentTypes::add<FillGasTank>();
  engine::ComponentTypes::add<PlayerDriftManager>();
  engine::ComponentTypes::add<shakeAnimation>();
  engine::ComponentTypes::add<guiTouchesManager>();
  engine::ComponentTypes::add<TarvexJoystick>();
  // DriveBot is listed because it is a component; the DashboardFingers it steers with is a plain
  // object the bot creates on first use and needs no entry.
  engine::ComponentTypes::add<DriveBot>();
  // The cameras.
  engine::ComponentTypes::add<SmoothFollowCSharp>();
  engine::ComponentTypes::add<TarvexCameraLookAround>();
  engine::ComponentTypes::add<FirstPersonCameraController>();
  engine::ComponentTypes::add<CampFirstPersonAreaTrigger>();
  engine::ComponentTypes::add<TouchCamera>();
  engine::ComponentTypes::add<SwitchCamera>();
  engine::ComponentTypes::add<lookAround>();
  engine::ComponentTypes::add<LookAt>();
  engine::ComponentTypes::add<DisableLightInIfThisCamIsOn>();
  engine::ComponentTypes::add<DontDrawFar>();
  engine::ComponentTypes::add<ZelvanSmoothFollow>();
  engine::ComponentTypes::add<CarCamera>();
  // The town map's markers on the avatar and the car.
  engine::ComponentTypes::add<ZelvanCarMapSignal>();
}

}  // namespace driving
