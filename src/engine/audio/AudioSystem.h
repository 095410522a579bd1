#pragma once
// The device's sound: mixer groups by name, the listener's pause and volume, and the mixing of
// every playing source into SDL2's audio output (float stereo). A headless device, or one where
// no audio output opens, gets a silent output that keeps the same timing, so isPlaying() and
// clip ends behave alike everywhere and no error is raised.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/audio/AudioMixer.h"
#include "engine/core/Device.h"

namespace engine {

class AudioClip;
class AudioSource;

class AudioSystem : public Subsystem {
 public:
  explicit AudioSystem(Device& device);
  ~AudioSystem() override;

  static AudioSystem& of(Device& device);

  bool hasOutput() const { return output_ != 0; }  ///< a real audio device is open
  int outputRate() const { return rate_; }

  // Mixer groups: made once by name (again answers the same group).
  AudioMixer& addMixer(const std::string& name);
  AudioMixer* mixer(const std::string& name);
  const AudioMixer* mixer(const std::string& name) const;

  bool listenerPaused() const { return paused_; }
  void setListenerPaused(bool paused) { paused_ = paused; }
  float listenerVolume() const { return volume_; }
  void setListenerVolume(float v) { volume_ = v < 0 ? 0 : (v > 1 ? 1 : v); }

  // Voices (one per playing source), used by AudioSource.
  void play(const AudioSource& source);
  void stop(const AudioSource& source);
  void setPaused(const AudioSource& source, bool paused);
  bool isPlaying(const AudioSource& source) const;
  float time(const AudioSource& source) const;
  void setTime(const AudioSource& source, float seconds);

  // Mixes `frames` stereo frames at the output rate into `out` (2 × frames floats) and moves the
  // voices on. The output device calls it from its own thread; without one, the frame loop calls
  // it with the frame's length, and a test may call it to hear what would be played.
  void mix(float* out, int frames);
  std::vector<float> mixFrames(int frames);

  // What the silent output plays from now on is kept (interleaved stereo at outputRate()), so a
  // test can listen to a headless device's frames as they ran; takeRecording() hands it over and
  // keeps recording. A device with a real output records nothing.
  void startRecording();
  std::vector<float> takeRecording();

  void endFrame(Device&) override;
  void shutdown(Device&) override;

 private:
  struct Voice;
  void openOutput();
  void closeOutput();
  void syncVoices();
  Device& device_;
  std::map<std::string, std::unique_ptr<AudioMixer>> mixers_;
  bool paused_ = false;
  float volume_ = 1;
  uint32_t output_ = 0;
  int rate_ = 48000;
  mutable std::mutex mutex_;  // guards voices_ against the output thread
  std::vector<std::unique_ptr<Voice>> voices_;
  double pendingFrames_ = 0;  // silent output: frames owed by elapsed time
  std::vector<float> scratch_;
  bool recording_ = false;
  std::vector<float> recorded_;
};

// Registers AudioSource and AudioListener for content descriptions.
void registerAudioComponents();

}  // namespace engine
