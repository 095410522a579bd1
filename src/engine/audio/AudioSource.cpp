/*
 * Turns a source's settings into the gain and balance it is heard with, and passes playback calls
 * on to the device's AudioSystem, which holds the playing state. Sources keep only settings;
 * position and pause live in a voice there, looked up by the source. Listeners register in a list
 * per device when they wake, and the active one serves as the ear for distance fade and balance.
 * The static listener calls forward to the AudioSystem of the given or current device.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/ContentFields.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"

namespace engine {

namespace {
// The device's listeners in the order they were made (a listener joins when it first wakes), so
// that the active one is found without looking through every component of the world.
struct Listeners {
  std::vector<Ref<AudioListener>> all;
};
}  // namespace

void AudioListener::awake() {
  auto& list = device().global<Listeners>().all;
  // Must come before the search below, which reads instanceId() through each reference and would
  // follow a null one.
  std::erase_if(list, [](const Ref<AudioListener>& l) { return !l; });
  // Inserts before the first larger id to keep the list sorted whatever the order of waking: with
  // 3 and 7 listed, 5 goes between them.
  const auto at = std::find_if(list.begin(), list.end(),
                               [this](const Ref<AudioListener>& l) { return l->instanceId() > instanceId(); });
  list.insert(at, Ref<AudioListener>(this));
}

AudioListener* AudioListener::active(World& world) {
  auto* listeners = world.device().findGlobal<Listeners>();
  if (!listeners) return nullptr;
  // Disabled listeners stay in the list and are passed over here, so enabling one again needs no
  // new registration.
  for (const Ref<AudioListener>& ref : listeners->all)
    if (AudioListener* l = ref.get(); l && l->enabled() && l->gameObject().activeInHierarchy()) return l;
  return nullptr;
}

// Only play() brings the device's audio up; the other calls do nothing on a device without it
// (such as one that is shutting down).
void AudioSource::play() { AudioSystem::of(device()).play(*this); }
void AudioSource::stop() {
  if (auto* a = device().subsystem<AudioSystem>()) a->stop(*this);
}
void AudioSource::pause() {
  if (auto* a = device().subsystem<AudioSystem>()) a->setPaused(*this, true);
}
void AudioSource::unPause() {
  if (auto* a = device().subsystem<AudioSystem>()) a->setPaused(*this, false);
}
bool AudioSource::isPlaying() const {
  auto* a = device().subsystem<AudioSystem>();
  return a && a->isPlaying(*this);
}
float AudioSource::time() const {
  auto* a = device().subsystem<AudioSystem>();
  return a ? a->time(*this) : 0.0f;
}
void AudioSource::setTime(float seconds) {
  if (auto* a = device().subsystem<AudioSystem>()) a->setTime(*this, seconds);
}

// The listener is looked up only for a spatial source, as the other kind never uses it.
float AudioSource::outputGain() const { return outputGain(spatialBlend > 0 ? AudioListener::active(world()) : nullptr); }

float AudioSource::outputGain(const AudioListener* l) const {
  if (mute) return 0;
  const AudioSystem* audio = device().subsystem<AudioSystem>();
  if (audio && audio->listenerPaused()) return 0;
  // Without an audio system the listener's volume counts as 1. An output name that matches no
  // mixer group leaves the gain as it is.
  float g = std::clamp(volume, 0.0f, 1.0f) * (audio ? audio->listenerVolume() : 1.0f);
  if (audio && !outputMixer.empty())
    if (const AudioMixer* m = audio->mixer(outputMixer)) g *= m->gain();
  if (spatialBlend > 0) {
    // With no active listener the fade stays 1, so a spatial source is heard at full level.
    float fade = 1;
    if (l) {
      const float d = glm::distance(l->transform().position(), transform().position());
      // With minDistance 1 and maxDistance 500, a source 4 units away gets 1 / 4 = 0.25, and one
      // at 500 gets 0.
      fade = d >= maxDistance ? 0 : minDistance / std::max(minDistance, d);
    }
    // Blends between no fade and the full one: a fade of 0.25 at spatialBlend 0.5 gives 1 - 0.75 ×
    // 0.5 = 0.625.
    g *= 1 + (fade - 1) * std::clamp(spatialBlend, 0.0f, 1.0f);
  }
  return g;
}

float AudioSource::pan() const { return pan(spatialBlend > 0 ? AudioListener::active(world()) : nullptr); }

float AudioSource::pan(const AudioListener* l) const {
  if (spatialBlend <= 0 || !l) return 0;
  const Vec3 to = transform().position() - l->transform().position();
  const float d = glm::length(to);
  // A source on top of the listener has no direction, and dividing by its distance would give no
  // usable number.
  if (d < 1e-4f) return 0;
  // The cosine of the angle to the listener's right: 1 for a source directly to the right, -1 to
  // the left, 0 straight ahead or behind.
  return std::clamp(glm::dot(to / d, l->transform().right()), -1.0f, 1.0f) * std::clamp(spatialBlend, 0.0f, 1.0f);
}

void AudioSource::awake() {
  if (playOnAwake && clip) play();
}

// Removes the voice, so enabling the source again does not resume the sound; it takes a new
// play(). Stopping a source that has no voice does nothing.
void AudioSource::onDisable() { stop(); }
void AudioSource::onDestroy() { stop(); }

void AudioSource::configure(const nlohmann::json& s) {
  static const ContentFields<AudioSource> fields{
      {"loop", &AudioSource::loop},
      {"pitch", &AudioSource::pitch},
      {"volume", &AudioSource::volume},
      {"mute", &AudioSource::mute},
      {"playOnAwake", &AudioSource::playOnAwake},
      {"spatialBlend", &AudioSource::spatialBlend},
      {"minDistance", &AudioSource::minDistance},
      {"maxDistance", &AudioSource::maxDistance},
      {"output", &AudioSource::outputMixer}};
  fields.read(s, *this);
  // Read apart from the plain fields because a clip has to be built or loaded; fromContent throws
  // when the setting names none. Without the key the present clip stays.
  if (s.contains("clip")) clip = AudioClip::fromContent(device().resources(), s["clip"]);
}

// These go through of(), so even reading the pause or volume creates the audio system on a device
// that has none.
bool AudioListener::pause(Device& d) { return AudioSystem::of(d).listenerPaused(); }
void AudioListener::setPause(Device& d, bool paused) { AudioSystem::of(d).setListenerPaused(paused); }
float AudioListener::volume(Device& d) { return AudioSystem::of(d).listenerVolume(); }
void AudioListener::setVolume(Device& d, float v) { AudioSystem::of(d).setListenerVolume(v); }
// Outside a running frame there is no current device: reads then answer the defaults, not paused
// and full volume, and the setters do nothing.
bool AudioListener::pause() { return Device::current() ? pause(*Device::current()) : false; }
void AudioListener::setPause(bool paused) {
  if (Device* d = Device::current()) setPause(*d, paused);
}
float AudioListener::volume() { return Device::current() ? volume(*Device::current()) : 1.0f; }
void AudioListener::setVolume(float v) {
  if (Device* d = Device::current()) setVolume(*d, v);
}

void registerAudioComponents() {
  ComponentTypes::add<AudioSource>();
  ComponentTypes::add<AudioListener>();
}

}  // namespace engine
