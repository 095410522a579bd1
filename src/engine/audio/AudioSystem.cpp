/*
 * Mixes the playing sources into one stereo stream. play() makes a voice for a source, endFrame()
 * refreshes the voices from their sources' settings, and mix() adds them up and moves them on.
 * With a real output, SDL calls mix() from its own thread; otherwise endFrame() calls it for the
 * time that has passed. Both threads meet in voices_, which is touched under mutex_, while adding
 * and removing voices is left to calls outside mix().
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <SDL.h>
#include <spdlog/spdlog.h>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Object.h"

namespace engine {

// The floor is a true 0, where the formula would still give 0.0001 at -80 dB. 20 dB gives a gain
// of 10.
float decibelsToGain(float dB) { return dB <= AudioMixer::kSilentDb ? 0.0f : std::pow(10.0f, dB / 20.0f); }
// Zero and below are caught first because they have no logarithm; tiny gains stop at the floor, so
// 0.00001 gives -80 and not -100.
float gainToDecibels(float gain) { return gain <= 0 ? AudioMixer::kSilentDb : std::max(AudioMixer::kSilentDb, 20 * std::log10(gain)); }

bool AudioMixer::setFloat(const std::string& parameter, float dB) {
  auto it = levels_.find(parameter);
  if (it == levels_.end()) return false;
  it->second = dB;
  return true;
}

bool AudioMixer::getFloat(const std::string& parameter, float& dB) const {
  auto it = levels_.find(parameter);
  if (it == levels_.end()) return false;
  dB = it->second;
  return true;
}

// One parameter at -80 dB or below silences the whole group, whatever the others say. A group
// without parameters has gain 1.
float AudioMixer::gain() const {
  float g = 1;
  for (const auto& [name, dB] : levels_) g *= decibelsToGain(dB);
  return g;
}

// What the output thread needs of one playing source; written by the game thread under the lock.
struct AudioSystem::Voice {
  uint64_t source = 0;
  Ref<AudioSource> sourceRef;  // the frame loop reads its settings; null once it is gone
  // Shared ownership keeps the samples alive while they sound, even when the source is given
  // another clip or is gone.
  std::shared_ptr<const AudioClip> clip;
  // Counted in the clip's own frames, not the output's, and fractional because clip rate and pitch
  // seldom give whole steps.
  double cursor = 0;  // frames into the clip
  float pitch = 1;
  float gain = 1;
  float pan = 0;
  bool loop = false;
  bool playing = false;
  bool paused = false;
};

AudioSystem::AudioSystem(Device& device) : device_(device) {
  if (!device.headless()) openOutput();
}

AudioSystem::~AudioSystem() { closeOutput(); }

AudioSystem& AudioSystem::of(Device& device) {
  if (auto* a = device.subsystem<AudioSystem>()) return *a;
  return device.addSubsystem(std::make_unique<AudioSystem>(device));
}

void AudioSystem::openOutput() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    device_.log().warn("No sound: the audio system did not start ({}); playing silently", SDL_GetError());
    return;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = rate_;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.userdata = this;
  want.callback = [](void* self, Uint8* stream, int bytes) {
    // A stereo frame is two floats, 8 bytes: a buffer of 8192 bytes is 1024 frames.
    static_cast<AudioSystem*>(self)->mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
  };
  // The 0 for allowed changes makes SDL convert to the hardware's format itself, so the callback
  // can rely on float stereo at rate_.
  output_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!output_) {
    device_.log().warn("No sound: no audio output opened ({}); playing silently", SDL_GetError());
    // Balances the SDL_InitSubSystem above. output_ stays 0, which makes endFrame() drive the
    // mixing.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  // SDL opens a device paused; the callback runs from here on.
  SDL_PauseAudioDevice(output_, 0);
}

// SDL_CloseAudioDevice waits for a running callback, so mix() is not entered from SDL's thread
// afterwards. Clearing output_ makes a second call, as from the destructor after shutdown(), do
// nothing.
void AudioSystem::closeOutput() {
  if (!output_) return;
  SDL_CloseAudioDevice(output_);
  output_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();  // the last user frees SDL's own state
}

AudioMixer& AudioSystem::addMixer(const std::string& name) {
  // Groups are held by pointer and never removed here, so a returned reference stays valid as long
  // as the system.
  auto& slot = mixers_[name];
  if (!slot) slot = std::make_unique<AudioMixer>(name);
  return *slot;
}

AudioMixer* AudioSystem::mixer(const std::string& name) {
  auto it = mixers_.find(name);
  return it == mixers_.end() ? nullptr : it->second.get();
}

const AudioMixer* AudioSystem::mixer(const std::string& name) const {
  auto it = mixers_.find(name);
  return it == mixers_.end() ? nullptr : it->second.get();
}

void AudioSystem::play(const AudioSource& source) {
  // Worked out before locking, to keep the output thread's wait short.
  const float gain = source.outputGain(), pan = source.pan();
  std::lock_guard lock(mutex_);
  // A source has at most one voice: playing it again restarts that voice instead of layering a
  // second.
  auto it = std::find_if(voices_.begin(), voices_.end(), [&](const auto& v) { return v->source == source.instanceId(); });
  if (it == voices_.end()) {
    voices_.push_back(std::make_unique<Voice>());
    it = voices_.end() - 1;
  }
  Voice& v = **it;
  v.source = source.instanceId();
  v.sourceRef = Ref<AudioSource>(const_cast<AudioSource*>(&source));
  v.clip = source.clip;
  v.cursor = 0;
  v.loop = source.loop;
  v.pitch = source.pitch;
  v.gain = gain;
  v.pan = pan;
  // An empty clip never counts as playing. mix() depends on this, as its loop wrap divides by the
  // clip's length.
  v.playing = source.clip && source.clip->frames() > 0;
  v.paused = false;
}

void AudioSystem::stop(const AudioSource& source) {
  std::lock_guard lock(mutex_);
  std::erase_if(voices_, [&](const auto& v) { return v->source == source.instanceId(); });
}

void AudioSystem::setPaused(const AudioSource& source, bool paused) {
  std::lock_guard lock(mutex_);
  for (auto& v : voices_)
    if (v->source == source.instanceId()) v->paused = paused;
}

bool AudioSystem::isPlaying(const AudioSource& source) const {
  std::lock_guard lock(mutex_);
  for (const auto& v : voices_)
    if (v->source == source.instanceId()) return v->playing && !v->paused;
  return false;
}

float AudioSystem::time(const AudioSource& source) const {
  std::lock_guard lock(mutex_);
  // Position in the clip, not time since play(): at pitch 2 it runs twice as fast. Frame 22050 of
  // a 44100 Hz clip is 0.5 seconds.
  for (const auto& v : voices_)
    if (v->source == source.instanceId() && v->clip) return static_cast<float>(v->cursor / v->clip->sampleRate());
  return 0;
}

void AudioSystem::setTime(const AudioSource& source, float seconds) {
  std::lock_guard lock(mutex_);
  for (auto& v : voices_)
    if (v->source == source.instanceId() && v->clip)
      v->cursor = std::clamp<double>(seconds * v->clip->sampleRate(), 0, static_cast<double>(v->clip->frames()));
}

void AudioSystem::mix(float* out, int frames) {
  // The voices are added on top of each other, so the buffer has to start at zero; this also makes
  // the paused return silent.
  std::fill(out, out + static_cast<ptrdiff_t>(frames) * 2, 0.0f);
  std::lock_guard lock(mutex_);
  if (paused_) return;  // a paused listener holds every sound where it is
  for (auto& vp : voices_) {
    Voice& v = *vp;
    // A pitch of zero or less holds the voice where it is; it still counts as playing.
    if (!v.playing || v.paused || !v.clip || v.pitch <= 0) continue;
    const AudioClip& clip = *v.clip;
    const double length = static_cast<double>(clip.frames());
    // Clip frames per output frame: a 44100 Hz clip at a 48000 Hz output and pitch 1 moves 0.91875
    // each time.
    const double step = static_cast<double>(clip.sampleRate()) / rate_ * v.pitch;
    // Panning only lowers the far side: pan 0.5 gives left 0.5 and right 1, and pan 0 leaves both
    // at the full gain.
    const float left = v.gain * std::min(1.0f, 1 - v.pan), right = v.gain * std::min(1.0f, 1 + v.pan);
    for (int i = 0; i < frames; ++i) {
      const auto index = static_cast<size_t>(v.cursor);
      const float frac = static_cast<float>(v.cursor - static_cast<double>(index));
      size_t next = index + 1;
      // The frame after the last is the first one in a loop, so the seam is interpolated too;
      // otherwise the last frame is repeated.
      if (next >= clip.frames()) next = v.loop ? 0 : index;
      // Linear interpolation: a cursor at 10.25 takes 0.75 of frame 10 and 0.25 of frame 11.
      const float l = clip.sample(index, 0) * (1 - frac) + clip.sample(next, 0) * frac;
      const float r = clip.sample(index, 1) * (1 - frac) + clip.sample(next, 1) * frac;
      out[2 * i] += l * left;
      out[2 * i + 1] += r * right;
      v.cursor += step;
      if (v.cursor >= length) {
        if (v.loop) {
          // The remainder keeps the fraction, so the loop does not drift, and it holds even when
          // one step is longer than the clip.
          v.cursor = std::fmod(v.cursor, length);
        } else {
          // Only marked here; syncVoices() removes the voice later, so the output thread does not
          // free it.
          v.playing = false;
          break;
        }
      }
    }
  }
}

std::vector<float> AudioSystem::mixFrames(int frames) {
  std::vector<float> out(static_cast<size_t>(std::max(0, frames)) * 2);
  if (frames > 0) mix(out.data(), frames);
  return out;
}

void AudioSystem::syncVoices() {
  // Only the sources that have a voice matter: their settings are read here, on the frame's
  // thread, and handed to the voices under the lock.
  struct Settings {
    Voice* voice;
    float gain, pan, pitch;
    bool loop;
  };
  std::vector<std::pair<Voice*, Ref<AudioSource>>> playing;
  {
    std::lock_guard lock(mutex_);
    std::erase_if(voices_, [](const auto& v) { return !v->playing; });
    if (voices_.empty()) return;
    // These raw pointers are used again after the lock is released. That holds because mix()
    // removes no voice and each one has its own allocation; removing voices from another thread in
    // between would break it.
    for (auto& v : voices_) playing.emplace_back(v.get(), v->sourceRef);
  }
  std::vector<Settings> now;
  const AudioListener* listener = AudioListener::active(device_.world());
  // A voice whose source is gone is left out and plays on with its last settings.
  for (const auto& [voice, ref] : playing)
    if (const AudioSource* s = ref.get()) now.push_back({voice, s->outputGain(listener), s->pan(listener), s->pitch, s->loop});
  std::lock_guard lock(mutex_);
  for (const Settings& s : now) {
    s.voice->gain = s.gain;
    s.voice->pan = s.pan;
    s.voice->pitch = s.pitch;
    s.voice->loop = s.loop;
  }
}

void AudioSystem::endFrame(Device& device) {
  syncVoices();
  if (output_) return;
  // The silent output plays in step with the frame loop.
  pendingFrames_ += static_cast<double>(device.time().unscaledDeltaTime()) * rate_;
  // The fraction is carried over so that rounding never adds up: with 333.5 frames owed per call,
  // 333 are mixed, then 334.
  const int frames = static_cast<int>(pendingFrames_);
  if (frames <= 0) return;
  pendingFrames_ -= frames;
  scratch_.resize(static_cast<size_t>(frames) * 2);
  mix(scratch_.data(), frames);
  if (recording_) recorded_.insert(recorded_.end(), scratch_.begin(), scratch_.end());
}

void AudioSystem::startRecording() {
  recording_ = true;
  recorded_.clear();
}

std::vector<float> AudioSystem::takeRecording() { return std::exchange(recorded_, {}); }

void AudioSystem::shutdown(Device&) {
  // Closed before the lock is taken: the callback needs the same lock in mix(), so closing while
  // holding it could wait forever.
  closeOutput();
  std::lock_guard lock(mutex_);
  voices_.clear();
}

}  // namespace engine
