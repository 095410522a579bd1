/*
 * Makes the toolkit's components known to the engine's type registry, so that content can create
 * them by name.
 */
#include "screens/ScreenComponents.h"

#include "engine/core/Scene.h"
#include "screens/AnimatedGifDrawer.h"
#include "screens/ArabicText.h"
#include "screens/ClickingSoundObjectManager.h"
#include "screens/ExlightFlicker.h"
#include "screens/ObjectLabel.h"
#include "screens/SoundManager.h"
#include "screens/TarvexAspectRatioDetector.h"
#include "screens/TarvexBillboard.h"

namespace screens {

// A component that content is to name needs a line here, and the call must come before such
// content is loaded.
void registerScreenComponents() {
  engine::ComponentTypes::add<SoundManager>();
  engine::ComponentTypes::add<ClickingSoundObjectManager>();
  engine::ComponentTypes::add<AnimatedGifDrawer>();
  engine::ComponentTypes::add<ExlightFlicker>();
  engine::ComponentTypes::add<ObjectLabel>();
  engine::ComponentTypes::add<ArabicText>();
  engine::ComponentTypes::add<TarvexAspectRatioDetector>();
  engine::ComponentTypes::add<TarvexBillboard>();
}

}  // namespace screens
