#pragma once
// The music mix of the menu and the town: the soundtrack (the menu, the shops) or the game-play
// sound (the town), each fade at its speeds in dB per second. The sound manager installs it;
// with none installed nothing fades, and callers say so in the log.
#include "engine/core/Link.h"

namespace screens {

class SoundMix : public engine::Link<SoundMix> {
 public:
  virtual void fadInSoundTrack(float stepSoundtrackMix, float stepGamplayMix) = 0;
  virtual void fadInGamePlay(float stepSoundtrackMix, float stepGamplayMix) = 0;
};

}  // namespace screens
