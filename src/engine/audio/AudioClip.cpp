/*
 * Builds blocks of float samples, either computed from a formula or decoded from a WAV file.
 * Content settings enter through fromContent, which picks a generator or goes on to fromWavFile;
 * that looks in a cache shared by the whole process and calls readWav when no live clip matches.
 * New clips pass through the constructor, which puts rate, channel count and sample count in
 * order. Generated clips are mono at kRate while a file keeps its own rate, so a player has to go
 * by sampleRate().
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <tuple>

#include <SDL.h>
#include <nlohmann/json.hpp>

#include "engine/core/Resources.h"
#include "engine/core/Scene.h"

namespace engine {

namespace {
constexpr float kTwoPi = 6.28318530718f;
}

// A channel count other than 2 becomes mono and a rate of zero or less becomes kRate, so frames()
// and length() never divide by zero.
AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples)
    : name_(std::move(name)), sampleRate_(sampleRate > 0 ? sampleRate : kRate), channels_(channels == 2 ? 2 : 1),
      samples_(std::move(samples)) {
  // Drops a trailing half frame, so that each frame has all its channels: 7 stereo samples become
  // 6.
  samples_.resize(samples_.size() - samples_.size() % static_cast<size_t>(channels_));
}

// A frame past the end reads as silence, which lets the mixer read with a cursor that stands
// exactly on the end.
float AudioClip::sample(size_t frame, int channel) const {
  const size_t i = frame * static_cast<size_t>(channels_) + static_cast<size_t>(channels_ == 2 ? channel : 0);
  return i < samples_.size() ? samples_[i] : 0.0f;
}

std::shared_ptr<AudioClip> AudioClip::tone(std::string name, float frequency, float seconds, float amplitude) {
  const auto n = static_cast<size_t>(std::max(0.0f, seconds) * kRate);
  std::vector<float> s(n);
  // 220 samples at kRate, or half of a clip too short for two full fades. Below two samples this
  // is 0, and the checks on fade in the loop then prevent a division by zero.
  const size_t fade = std::min<size_t>(n / 2, kRate / 200);
  for (size_t i = 0; i < n; ++i) {
    float env = 1;
    if (fade > 0 && i < fade) env = static_cast<float>(i) / fade;
    // Counts from the last sample backwards, so the clip ends on exactly 0 as it starts, and
    // neither end clicks.
    if (fade > 0 && n - 1 - i < fade) env = std::min(env, static_cast<float>(n - 1 - i) / fade);
    s[i] = amplitude * env * std::sin(kTwoPi * frequency * static_cast<float>(i) / kRate);
  }
  return std::make_shared<AudioClip>(std::move(name), kRate, 1, std::move(s));
}

std::shared_ptr<AudioClip> AudioClip::engineHum(std::string name, float fundamental, float seconds) {
  const float wobble = 4;  // Hz
  // At least one wobble period, so the shortest hum lasts a quarter of a second. 1.1 seconds gives
  // 4.4 periods, rounded to 4, and the clip is 1 second long.
  const float cycles = std::max(1.0f, std::round(seconds * wobble));
  // A whole number of fundamental cycles too, so the end meets the start.
  const float f = std::round(fundamental * cycles / wobble) * wobble / cycles;
  // One wobble period is 11025 samples, a whole number, so no fraction is cut off at the seam.
  const auto n = static_cast<size_t>(cycles / wobble * kRate);
  std::vector<float> s(n);
  for (size_t i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / kRate;
    const float mod = 1 + 0.15f * std::sin(kTwoPi * wobble * t);
    float v = 0;
    // Harmonic h has 1/h² of the fundamental's strength. The five add up to less than 1.47, which
    // with the factor 0.35 and the wobble's 1.15 keeps the peak under 0.6.
    for (int h = 1; h <= 5; ++h) v += std::sin(kTwoPi * f * h * t) / static_cast<float>(h * h);
    s[i] = 0.35f * mod * v;
  }
  return std::make_shared<AudioClip>(std::move(name), kRate, 1, std::move(s));
}

std::shared_ptr<AudioClip> AudioClip::noise(std::string name, float seconds, float amplitude) {
  const auto n = static_cast<size_t>(std::max(0.0f, seconds) * kRate);
  std::vector<float> s(n);
  std::minstd_rand rng(12345);
  std::uniform_real_distribution<float> d(-1, 1);
  for (auto& v : s) v = amplitude * d(rng);
  return std::make_shared<AudioClip>(std::move(name), kRate, 1, std::move(s));
}

std::shared_ptr<AudioClip> AudioClip::click(std::string name) {
  const size_t n = kRate / 40;  // 25 ms
  std::vector<float> s(n);
  for (size_t i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / kRate;
    // The decay reaches about e^-4.5, near 1 % of the start, by the last sample, so the cut at the
    // end is hardly heard.
    s[i] = 0.6f * std::exp(-t * 180) * std::sin(kTwoPi * 2200 * t);
  }
  return std::make_shared<AudioClip>(std::move(name), kRate, 1, std::move(s));
}

std::shared_ptr<AudioClip> AudioClip::footstep(std::string name, float seconds, float brightness) {
  const auto n = static_cast<size_t>(std::max(0.0f, seconds) * kRate);
  std::vector<float> s(n);
  std::minstd_rand rng(4242);
  std::uniform_real_distribution<float> d(-1, 1);
  // One-pole low-pass: a dull step keeps little of the noise's highs.
  const float keep = 0.05f + 0.9f * std::clamp(brightness, 0.0f, 1.0f);
  const float decay = 5.0f / std::max(seconds, 1e-3f);  // down to e^-5 at the end
  float low = 0;
  for (size_t i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / kRate;
    // Moves low towards the new noise value by the share keep: at 0.05 it follows slowly and
    // smooths the noise, at 0.95 it nearly copies it.
    low += keep * (d(rng) - low);
    const float attack = std::min(1.0f, t * 400);  // 2.5 ms
    s[i] = 0.8f * attack * std::exp(-t * decay) * low;
  }
  return std::make_shared<AudioClip>(std::move(name), kRate, 1, std::move(s));
}

// The first matching key wins when an object has several. "click" is compared before the general
// string case, so that word never names a file.
std::shared_ptr<AudioClip> AudioClip::fromContent(const Resources& resources, const nlohmann::json& c) {
  if (c.is_object() && c.contains("tone")) return tone("tone", c["tone"].get<float>(), c.value("seconds", 0.5f));
  if (c.is_object() && c.contains("hum")) return engineHum("hum", c["hum"].get<float>(), c.value("seconds", 2.0f));
  if (c.is_object() && c.contains("noise")) return noise("noise", c["noise"].get<float>());
  if (c.is_object() && c.contains("step")) return footstep("step", c["step"].get<float>(), c.value("brightness", 0.5f));
  if (c == "click") return click();
  if (c.is_string()) {
    const std::string name = c.get<std::string>();
    auto file = resources.contentFile(name);
    auto clip = file ? fromWavFile(*file) : nullptr;
    // A name the content does not have and a file that cannot be decoded end in the same error, as
    // both leave clip null.
    if (!clip) throw SceneError("no sound \"" + name + "\" in the content (a WAV file)");
    return clip;
  }
  throw SceneError("a clip is {\"tone\": Hz}, {\"hum\": Hz}, {\"noise\": seconds}, {\"step\": seconds}, \"click\" or a WAV path");
}

namespace {

// Decodes to native floats at the file's own rate; more than two channels are mixed down to
// stereo. Returns null on failure, with SDL's buffer freed on each way out.
std::shared_ptr<AudioClip> readWav(const std::filesystem::path& path) {
  SDL_AudioSpec wav;
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV(path.string().c_str(), &wav, &buffer, &length)) return nullptr;
  const int channels = wav.channels >= 2 ? 2 : 1;
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, AUDIO_F32SYS, static_cast<Uint8>(channels),
                        wav.freq) < 0) {
    SDL_FreeWAV(buffer);
    return nullptr;
  }
  // SDL converts in place, so the buffer needs room for the largest stage, len_mult times the
  // input. 1000 bytes of 16-bit mono hold 500 samples and grow to 2000 bytes of floats.
  std::vector<Uint8> work(static_cast<size_t>(length) * static_cast<size_t>(cvt.len_mult));
  std::memcpy(work.data(), buffer, length);
  SDL_FreeWAV(buffer);
  cvt.len = static_cast<int>(length);
  cvt.buf = work.data();
  if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) return nullptr;
  // len_cvt is the size after conversion and is set only when one ran; otherwise the loaded bytes
  // are already the floats wanted.
  const size_t bytes = cvt.needed ? static_cast<size_t>(cvt.len_cvt) : length;
  std::vector<float> samples(bytes / sizeof(float));
  std::memcpy(samples.data(), work.data(), samples.size() * sizeof(float));
  return std::make_shared<AudioClip>(path.stem().string(), wav.freq, channels, std::move(samples));
}

// The clips read from files, by path, size and time of change, while they are in use.
struct WavCache {
  // An edited file gets a new key through its size or time of change, so the clip made from the
  // old contents is not found for it.
  struct Key {
    std::string path;
    uintmax_t size;
    std::filesystem::file_time_type changed;
    bool operator<(const Key& o) const { return std::tie(path, size, changed) < std::tie(o.path, o.size, o.changed); }
  };
  std::mutex mutex;
  // Weak pointers, so the cache itself keeps no samples in memory.
  std::map<Key, std::weak_ptr<AudioClip>> clips;
};

}  // namespace

std::shared_ptr<AudioClip> AudioClip::fromWavFile(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(path, ec);
  const uintmax_t size = std::filesystem::file_size(full, ec);
  if (ec) return nullptr;
  const auto changed = std::filesystem::last_write_time(full, ec);
  if (ec) return nullptr;
  static WavCache cache;
  const WavCache::Key key{full.lexically_normal().string(), size, changed};
  {
    std::lock_guard lock(cache.mutex);
    // On a miss the [] leaves an empty entry behind. It counts as expired, so the clean-up after a
    // later successful read removes it.
    if (auto clip = cache.clips[key].lock()) return clip;
  }
  // Two threads that miss together both read the file. Each gets a valid clip, and the one stored
  // last answers later calls.
  auto clip = readWav(full);  // outside the lock: a long file does not hold up other readers
  if (!clip) return nullptr;
  std::lock_guard lock(cache.mutex);
  std::erase_if(cache.clips, [](const auto& entry) { return entry.second.expired(); });
  cache.clips[key] = clip;
  return clip;
}

}  // namespace engine
