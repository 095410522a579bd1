#pragma once
// Takes the avatar's clip events and passes them on: the footsteps to TarvexCharacterSound, the
// footprints to characterTrailRendererInstantiator, and "resetTrigger" (the end of a jump), which
// clears the animator's "jump" trigger and, on the local player's avatar, the jump under way.
#include "engine/animation/Animator.h"
#include "engine/core/Component.h"

namespace characters {

class TarvexCharacterSound;
class characterTrailRendererInstantiator;

class animationEventHandler : public engine::Component, public engine::AnimationEventReceiver {
  ENGINE_COMPONENT(animationEventHandler)
 public:
  engine::Ref<TarvexCharacterSound> characterSoundReference;
  engine::Ref<characterTrailRendererInstantiator> feetTrailRenderer;

  void runFootStepSound();
  void walkFootStepSound();
  void runLandingFootStepSound();
  void walkLandingFootStepSound();
  void idleLandingFootStepSound();
  void rightFootTrailRenderer();
  void leftFootTrailRenderer();
  void resetTrigger();

  void awake() override;
  bool onAnimationEvent(const engine::AnimationEvent& event) override;
};

}  // namespace characters
