/*
 * Plays the avatar's footsteps on one audio source. update() picks the clip for the ground last
 * touched, and the step methods pass their pitch range and volume through step() to playOneShot(),
 * which starts whatever clip is set. Both leave a sounding source alone, so a step keeps its clip,
 * pitch and volume to its end.
 */
#include "characters/TarvexCharacterSound.h"

#include <nlohmann/json.hpp>

#include "characters/TarvexCharacter.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"

namespace characters {

void TarvexCharacterSound::configure(const nlohmann::json& s) {
  if (s.contains("tarmacFootStepSoundFile"))
    tarmacFootStepSoundFile = engine::AudioClip::fromContent(device().resources(), s.at("tarmacFootStepSoundFile"));
  if (s.contains("sandFootStepSoundFile"))
    sandFootStepSoundFile = engine::AudioClip::fromContent(device().resources(), s.at("sandFootStepSoundFile"));
  // Without the key the path keeps its present value.
  sourcePath_ = s.value("footStepAudioSource", sourcePath_);
}

void TarvexCharacterSound::awake() {
  characterReference = getComponent<TarvexCharacter>();
  engine::GameObject* holder = sourcePath_.empty() ? &gameObject() : gameObject().find(sourcePath_);
  if (holder) footStepAudioSource = holder->getComponent<engine::AudioSource>();
}

void TarvexCharacterSound::update() {
  engine::AudioSource* source = footStepAudioSource.get();
  // Waiting for silence keeps a change of ground from swapping the clip in the middle of a step.
  if (!source || source->isPlaying()) return;
  const TarvexCharacter* c = characterReference.get();
  // Without a TarvexCharacter beside it the tarmac clip is used.
  const auto& wanted = c && c->onTerrain ? sandFootStepSoundFile : tarmacFootStepSoundFile;
  if (source->clip != wanted) source->clip = wanted;
}

void TarvexCharacterSound::playOneShot(engine::AudioSource& source, int minPitch, int maxPitch, float volume) {
  if (source.isPlaying()) return;
  // The distribution includes both its ends, hence maxPitch - 1. It also needs low <= high, so an
  // empty or reversed range gives minPitch.
  rand = maxPitch > minPitch ? std::uniform_int_distribution<int>(minPitch, maxPitch - 1)(random_) : minPitch;
  source.pitch = static_cast<float>(rand) / 100.0f;
  source.volume = volume;
  source.play();
}

void TarvexCharacterSound::step(int minPitch, int maxPitch, float volume) {
  if (engine::AudioSource* source = footStepAudioSource.get()) playOneShot(*source, minPitch, maxPitch, volume);
}

// Draws 70 to 78, which is a pitch of 0.70 to 0.78.
void TarvexCharacterSound::runFootStepSound() { step(70, 79, 0.25f); }
void TarvexCharacterSound::runBackwardFootStepSound() { step(80, 89, 0.35f); }
void TarvexCharacterSound::walkFootStepSound() { step(55, 64, 0.15f); }
void TarvexCharacterSound::runLandingFootStepSound() { step(100, 109, 0.45f); }
void TarvexCharacterSound::walkLandingFootStepSound() { step(110, 119, 0.45f); }
void TarvexCharacterSound::runBackwardLandingFootStepSound() { step(110, 119, 0.5f); }
void TarvexCharacterSound::idleLandingFootStepSound() { step(110, 119, 0.4f); }

}  // namespace characters
