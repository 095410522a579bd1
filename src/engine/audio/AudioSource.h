#pragma once
// Plays a clip: play() starts it from its beginning (or restarts it), stop() ends it, isPlaying()
// holds from play() until a clip without loop has played to its end. Pitch multiplies the playing
// speed (and the pitch); volume (0..1) multiplies the loudness. The sound goes through a mixer
// group (by name, none = straight out) and the listener's volume. A spatial source
// (spatialBlend 1) fades with its distance to the audio listener: full up to minDistance, then as
// minDistance / distance, silent beyond maxDistance.
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace engine {

class AudioSource : public Component {
  ENGINE_COMPONENT(AudioSource)
 public:
  std::shared_ptr<AudioClip> clip;
  bool loop = false;
  float pitch = 1;
  float volume = 1;
  bool mute = false;
  bool playOnAwake = false;
  float spatialBlend = 0;  ///< 0 = the same everywhere, 1 = fully spatial
  float minDistance = 1, maxDistance = 500;  ///< world units
  std::string outputMixer;  ///< mixer group name; empty = none

  void play();
  void stop();
  void pause();
  void unPause();
  bool isPlaying() const;
  float time() const;  ///< seconds into the clip
  void setTime(float seconds);

  // The gain the sound leaves with now: volume × mixer group × listener (0 while it is paused)
  // × distance fade; 0 when muted.
  float outputGain() const;
  // The same with the listener already found (the mixer finds it once per frame for all sources).
  float outputGain(const class AudioListener* listener) const;
  // Left/right balance −1..1 from the listener's point of view (0 for a source that is not spatial).
  float pan() const;
  float pan(const class AudioListener* listener) const;

  void awake() override;
  void onDisable() override;
  void onDestroy() override;
  // Settings: "clip" ({"tone": Hz, "seconds": s} | {"hum": Hz} | {"noise": s} | "click" | a
  // content WAV path), "loop", "pitch", "volume", "mute", "playOnAwake", "spatialBlend",
  // "minDistance", "maxDistance", "output".
  void configure(const nlohmann::json& settings) override;
};

}  // namespace engine
