/*
 * Hands the events of the avatar's animation clips to the components that act on them.
 * onAnimationEvent() looks the event's function name up in a table and calls the matching handler,
 * which passes it on to the footstep sounds or the foot trails found in awake(), or ends a jump. A
 * handler whose component is absent does nothing.
 */
#include "characters/animationEventHandler.h"

#include <string_view>

#include "characters/TarvexCharacter.h"
#include "characters/TarvexCharacterSound.h"
#include "characters/characterTrailRendererInstantiator.h"
#include "characters/characterWalkingGUI.h"

namespace characters {

void animationEventHandler::awake() {
  characterSoundReference = getComponent<TarvexCharacterSound>();
  feetTrailRenderer = getComponent<characterTrailRendererInstantiator>();
}

bool animationEventHandler::onAnimationEvent(const engine::AnimationEvent& event) {
  // Names must match the clip's event exactly, and a new event needs a row here as well as its
  // handler.
  static constexpr std::pair<std::string_view, void (animationEventHandler::*)()> kEvents[] = {
      {"runFootStepSound", &animationEventHandler::runFootStepSound},
      {"walkFootStepSound", &animationEventHandler::walkFootStepSound},
      {"runLandingFootStepSound", &animationEventHandler::runLandingFootStepSound},
      {"walkLandingFootStepSound", &animationEventHandler::walkLandingFootStepSound},
      {"idleLandingFootStepSound", &animationEventHandler::idleLandingFootStepSound},
      {"rightFootTrailRenderer", &animationEventHandler::rightFootTrailRenderer},
      {"leftFootTrailRenderer", &animationEventHandler::leftFootTrailRenderer},
      {"resetTrigger", &animationEventHandler::resetTrigger},
  };
  for (const auto& [name, handler] : kEvents)
    if (event.functionName() == name) {
      (this->*handler)();
      // True means that the name was known, even if the handler found no component to pass it to.
      return true;
    }
  return false;
}

void animationEventHandler::runFootStepSound() {
  // Steps may come faster than they sound: playOneShot() drops one that arrives while the source
  // still plays.
  if (auto* s = characterSoundReference.get()) s->runFootStepSound();
}
void animationEventHandler::walkFootStepSound() {
  if (auto* s = characterSoundReference.get()) s->walkFootStepSound();
}
void animationEventHandler::runLandingFootStepSound() {
  if (auto* s = characterSoundReference.get()) s->runLandingFootStepSound();
}
void animationEventHandler::walkLandingFootStepSound() {
  if (auto* s = characterSoundReference.get()) s->walkLandingFootStepSound();
}
void animationEventHandler::idleLandingFootStepSound() {
  if (auto* s = characterSoundReference.get()) s->idleLandingFootStepSound();
}
void animationEventHandler::rightFootTrailRenderer() {
  if (auto* f = feetTrailRenderer.get()) f->rightFootTrailRenderer();
}
void animationEventHandler::leftFootTrailRenderer() {
  if (auto* f = feetTrailRenderer.get()) f->leftFootTrailRenderer();
}

void animationEventHandler::resetTrigger() {
  // Done for every avatar, local or not, since each has its own animator.
  if (auto* animator = getComponent<engine::Animator>()) animator->resetTrigger("jump");
  // Another player's avatar ends its own jump; the jump button belongs to the local player's.
  const TarvexCharacter* c = getComponent<TarvexCharacter>();
  // The local flag must be cleared for the walk bot to go on: it leaves the stick alone during its
  // run while isCharacterJumping is true.
  if (c && c->isLocal())
    if (characterWalkingGUI* gui = characterWalkingGUI::instance(device())) gui->isCharacterJumping = false;
}

}  // namespace characters
