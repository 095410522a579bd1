/*
 * Plays the click through a source shared per device, and stays silent while that reference is
 * null.
 */
#include "screens/ClickSound.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Device.h"

namespace screens {

ClickSound& ClickSound::of(engine::Device& device) { return device.global<ClickSound>(); }

void ClickSound::play(engine::Device& device) {
  if (engine::AudioSource* s = of(device).source.get()) s->play();
}

}  // namespace screens
