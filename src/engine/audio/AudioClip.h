#pragma once
// Sound data: 32-bit float PCM samples, interleaved when there are two channels. Until content
// brings sound files the game uses generated clips (tones, engine hum, noise, clicks); WAV files
// are read too.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class Resources;

class AudioClip {
 public:
  AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples);

  const std::string& name() const { return name_; }
  int sampleRate() const { return sampleRate_; }  ///< Hz
  int channels() const { return channels_; }      ///< 1 or 2
  const std::vector<float>& samples() const { return samples_; }
  size_t frames() const { return samples_.size() / static_cast<size_t>(channels_); }
  float length() const { return static_cast<float>(frames()) / static_cast<float>(sampleRate_); }  ///< seconds
  // The sample of one channel at a whole frame (channel 1 of a mono clip reads channel 0).
  float sample(size_t frame, int channel) const;

  static constexpr int kRate = 44100;
  // A sine tone of `frequency` Hz, `amplitude` 0..1, faded in and out over 5 ms.
  static std::shared_ptr<AudioClip> tone(std::string name, float frequency, float seconds, float amplitude = 0.5f);
  // A looping engine sound: a low fundamental (Hz) with its harmonics and a slow wobble; its
  // length is a whole number of wobble periods so the loop has no seam.
  static std::shared_ptr<AudioClip> engineHum(std::string name, float fundamental = 55, float seconds = 2);
  // White noise (tyre hiss, wind), the same samples on every run.
  static std::shared_ptr<AudioClip> noise(std::string name, float seconds, float amplitude = 0.3f);
  // A short bright click for buttons.
  static std::shared_ptr<AudioClip> click(std::string name = "click");
  // A footstep: a burst of noise that dies away over `seconds`, its highs kept by `brightness`
  // (0 a dull thud on sand, 1 a sharp tap on tarmac); the same samples on every run.
  static std::shared_ptr<AudioClip> footstep(std::string name, float seconds, float brightness);
  // A WAV file, or null when it cannot be read. A file already read (and unchanged since) answers
  // the clip made from it while that clip is in use anywhere in the process: clips never change,
  // and the soundtrack alone is tens of megabytes of samples.
  static std::shared_ptr<AudioClip> fromWavFile(const std::filesystem::path& path);
  // A clip as content names it: {"tone": Hz, "seconds": s}, {"hum": Hz, "seconds": s},
  // {"noise": s}, {"step": s, "brightness": 0..1}, "click", or the path of a WAV file in the
  // content. A SceneError says what is wrong.
  static std::shared_ptr<AudioClip> fromContent(const Resources& resources, const nlohmann::json& setting);

 private:
  std::string name_;
  int sampleRate_;
  int channels_;
  std::vector<float> samples_;
};

}  // namespace engine
