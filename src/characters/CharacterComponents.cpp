/*
 * Adds the engine's animation component types and the avatar, seat and bot component types of this
 * namespace to the engine's table of component types.
 */
#include "characters/CharacterComponents.h"

#include "characters/AnimatorStream.h"
#include "characters/CharacterSittingManager.h"
#include "characters/carSeatIdentifier.h"
#include "characters/characterCarRide.h"
#include "characters/characterPassengerGUI.h"
#include "characters/FollowLimb.h"
#include "characters/TarvexCharAnimation.h"
#include "characters/SeatBot.h"
#include "characters/WalkBot.h"
#include "characters/TarvexCharacter.h"
#include "characters/TarvexCharacterSound.h"
#include "characters/animationEventHandler.h"
#include "characters/charController.h"
#include "characters/characterTrailRendererInstantiator.h"
#include "characters/characterWalkingGUI.h"
#include "characters/trailRendererMove.h"
#include "engine/animation/Animator.h"
#include "engine/core/Scene.h"

namespace characters {

// Content picks a component by its type string, as in { "type": "FollowLimb" }, so this has to run
// before such content is built. A new component of the avatar's content needs its include above
// and its own add line here.
void registerCharacterComponents() {
  engine::Animation::registerComponentTypes();
  engine::ComponentTypes::add<TarvexCharacter>();
  engine::ComponentTypes::add<charController>();
  engine::ComponentTypes::add<TarvexCharAnimation>();
  engine::ComponentTypes::add<AnimatorStream>();
  engine::ComponentTypes::add<animationEventHandler>();
  engine::ComponentTypes::add<TarvexCharacterSound>();
  engine::ComponentTypes::add<characterTrailRendererInstantiator>();
  engine::ComponentTypes::add<trailRendererMove>();
  engine::ComponentTypes::add<characterWalkingGUI>();
  engine::ComponentTypes::add<FollowLimb>();
  // The two bots are registered like the rest; SeatBot takes no settings of its own and is set up
  // through its public fields.
  engine::ComponentTypes::add<WalkBot>();
  engine::ComponentTypes::add<SeatBot>();
  engine::ComponentTypes::add<carSeatIdentifier>();
  engine::ComponentTypes::add<characterCarRide>();
  engine::ComponentTypes::add<characterPassengerGUI>();
  engine::ComponentTypes::add<CharacterSittingManager>();
}

}  // namespace characters
