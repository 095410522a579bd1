#pragma once
// The avatar's footsteps: the clip events of its walk, run and jump clips play one step at a time
// on the footstep source, each at a pitch drawn from its own range; while no step plays the
// source holds the sand step when the avatar last touched sand, the tarmac step otherwise. A step
// that comes while the last one still plays is dropped.
//
// Content: { "type": "TarvexCharacterSound", "tarmacFootStepSoundFile": clip,
//   "sandFootStepSoundFile": clip, "footStepAudioSource": path (empty: the avatar's own source) },
// clips as an AudioSource names them.
#include <memory>
#include <random>
#include <string>

#include "engine/core/Component.h"

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

namespace characters {

class TarvexCharacter;

class TarvexCharacterSound : public engine::Component {
  ENGINE_COMPONENT(TarvexCharacterSound)
 public:
  std::shared_ptr<engine::AudioClip> tarmacFootStepSoundFile, sandFootStepSoundFile;
  engine::Ref<engine::AudioSource> footStepAudioSource;
  engine::Ref<TarvexCharacter> characterReference;
  int rand = -1;  ///< the last pitch drawn (hundredths)

  // Unless the source plays: pitch = a whole number from minPitch up to (not including) maxPitch,
  // over 100; then the volume, and play.
  void playOneShot(engine::AudioSource& source, int minPitch, int maxPitch, float volume);

  void runFootStepSound();
  void runBackwardFootStepSound();
  void walkFootStepSound();
  void runLandingFootStepSound();
  void walkLandingFootStepSound();
  void runBackwardLandingFootStepSound();
  void idleLandingFootStepSound();

  void configure(const nlohmann::json& settings) override;
  void awake() override;
  void update() override;

 private:
  void step(int minPitch, int maxPitch, float volume);
  std::string sourcePath_;
  std::minstd_rand random_{std::random_device{}()};
};

}  // namespace characters
