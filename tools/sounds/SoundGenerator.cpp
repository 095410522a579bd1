#include "tools/sounds/SoundGenerator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

namespace tools::sounds {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
constexpr int kEffectRate = 44100;  ///< Hz
constexpr int kMusicRate = 22050;   ///< Hz: the synthesised instruments have little above 10 kHz

// ---- small signal pieces -----------------------------------------------------------------------

// A reproducible random source (splitmix64): the same numbers on every machine and run.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }  ///< [0, 1)
  double bipolar() { return 2 * uniform() - 1; }                                               ///< [−1, 1)
  int below(int n) { return static_cast<int>(uniform() * n); }

 private:
  uint64_t state_;
};

// A second-order filter (the usual audio cookbook forms), run sample by sample.
class Biquad {
 public:
  static Biquad lowpass(double rate, double hz, double q = 0.7071) { return make(rate, hz, q, Kind::Low); }
  static Biquad highpass(double rate, double hz, double q = 0.7071) { return make(rate, hz, q, Kind::High); }
  static Biquad bandpass(double rate, double hz, double q) { return make(rate, hz, q, Kind::Band); }

  double operator()(double x) {
    const double y = b0_ * x + z1_;
    z1_ = b1_ * x - a1_ * y + z2_;
    z2_ = b2_ * x - a2_ * y;
    return y;
  }

 private:
  enum class Kind { Low, High, Band };
  static Biquad make(double rate, double hz, double q, Kind kind) {
    const double w = kTwoPi * std::min(hz, 0.45 * rate) / rate, c = std::cos(w), alpha = std::sin(w) / (2 * q);
    Biquad f;
    const double a0 = 1 + alpha;
    switch (kind) {
      case Kind::Low:
        f.b0_ = f.b2_ = (1 - c) / 2 / a0;
        f.b1_ = (1 - c) / a0;
        break;
      case Kind::High:
        f.b0_ = f.b2_ = (1 + c) / 2 / a0;
        f.b1_ = -(1 + c) / a0;
        break;
      case Kind::Band:
        f.b0_ = alpha / a0;
        f.b1_ = 0;
        f.b2_ = -alpha / a0;
        break;
    }
    f.a1_ = -2 * c / a0;
    f.a2_ = (1 - alpha) / a0;
    return f;
  }
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0, z1_ = 0, z2_ = 0;
};

size_t samplesOf(double seconds, int rate) { return static_cast<size_t>(std::max(0.0, seconds) * rate); }

// Scales so that the loudest sample is `peak`.
void normalise(std::vector<float>& s, double peak) {
  float top = 0;
  for (float v : s) top = std::max(top, std::abs(v));
  if (top <= 0) return;
  const auto k = static_cast<float>(peak / top);
  for (float& v : s) v *= k;
}

// A loop without a seam: `x` holds `length` samples and a tail beyond them, which is faded into
// the loop's beginning, so the last sample leads into the first as the signal itself would.
std::vector<float> closeLoop(std::vector<float> x, size_t length) {
  const size_t fade = x.size() - length;
  for (size_t i = 0; i < fade; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(fade);
    x[i] = x[i] * t + x[length + i] * (1 - t);
  }
  x.resize(length);
  return x;
}

// A quick rise over `attack` seconds, so a sound never starts with a jump.
double attackOf(double t, double attack) { return attack <= 0 ? 1.0 : std::min(1.0, t / attack); }

Clip mono(std::string name, std::vector<float> samples) {
  return Clip{std::move(name), kEffectRate, 1, std::move(samples)};
}

// A looping clip of `seconds`: sample after sample from `next(t)`, a `tail` more made and faded
// into the start so the loop has no seam, brought to `peak`.
Clip loop(const char* name, double seconds, double tail, double peak, const std::function<double(double)>& next) {
  const size_t length = samplesOf(seconds, kEffectRate);
  std::vector<float> s(length + samplesOf(tail, kEffectRate));
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<float>(next(static_cast<double>(i) / kEffectRate));
  s = closeLoop(std::move(s), length);
  normalise(s, peak);
  return mono(name, std::move(s));
}

// ---- effects -----------------------------------------------------------------------------------

// The engine at idle pitch: a 50 Hz firing note with its harmonics (the second strongest, as of
// a four-stroke engine), a throb at half the firing rate, and a rasp of noise on each firing.
// Played faster for higher revs, so every part scales together.
Clip engine() {
  const double f0 = 50;  // 2 s hold 100 whole cycles of the note and 50 of the throb
  Random random(11);
  std::array<double, 12> phase{};
  for (double& p : phase) p = random.uniform() * kTwoPi;
  Biquad rasp = Biquad::lowpass(kEffectRate, 1100);
  return loop("engine", 2, 0.05, 0.8, [&](double t) {
    double v = 0;
    for (int h = 1; h <= 12; ++h) {
      double a = 1.0 / h;
      if (h == 2) a *= 1.6;
      if (h % 2 == 1 && h > 1) a *= 0.7;
      v += a * std::sin(kTwoPi * f0 * h * t + phase[static_cast<size_t>(h - 1)]);
    }
    const double throb = 1 + 0.22 * std::sin(kTwoPi * f0 / 2 * t);
    const double firing = std::pow(std::max(0.0, std::sin(kTwoPi * f0 * t)), 4);
    return v * throb + 0.9 * rasp(random.bipolar()) * (0.35 + firing);
  });
}

// Tyres sliding on tarmac: a wavering squeal near 1 kHz over a hiss, swelling and fading a little.
Clip tyres() {
  Random random(23);
  Biquad hiss = Biquad::bandpass(kEffectRate, 1700, 1.2);
  Biquad swell = Biquad::lowpass(kEffectRate, 6);
  double phase = 0;
  return loop("tyres", 1, 0.08, 0.55, [&](double t) {
    const double hz = 980 + 35 * std::sin(kTwoPi * 7 * t) + 12 * std::sin(kTwoPi * 13 * t);
    phase += kTwoPi * hz / kEffectRate;
    const double tone = std::sin(phase) + 0.3 * std::sin(2 * phase) + 0.12 * std::sin(3 * phase + 1);
    const double level = 0.75 + 2.5 * swell(random.bipolar());
    return std::clamp(level, 0.4, 1.0) * tone + 0.6 * hiss(random.bipolar());
  });
}

// Wheels on sand and stones: a low rumble with small stones crackling against the body.
Clip gravel() {
  Random random(37);
  Biquad rumble = Biquad::lowpass(kEffectRate, 420, 0.9);
  Biquad body = Biquad::bandpass(kEffectRate, 2600, 1.5);
  double brown = 0, crackleLevel = 0;
  return loop("gravel", 1.5, 0.1, 0.7, [&](double) {
    brown = 0.995 * brown + 0.08 * random.bipolar();
    if (random.uniform() < 140.0 / kEffectRate) crackleLevel = 0.3 + 0.7 * random.uniform();  // about 140 a second
    crackleLevel *= 0.9965;  // each dies away within a few milliseconds
    return 1.3 * rumble(brown) + 1.6 * body(random.bipolar() * crackleLevel);
  });
}

// A footstep: a low thud (falling from thudHz + thudSweep to thudHz) under a burst of filtered
// noise, both dying away; grains < 1 leaves gaps in the noise, as sand crunches.
struct Step {
  const char* name;
  double seconds, attack;
  double thudHz, thudSweep, thudDecay, thudLevel;
  Biquad noise;
  double grains, noiseDecay, noiseLevel;
  uint64_t seed;
  double peak;
};

Clip footstep(Step p) {
  std::vector<float> s(samplesOf(p.seconds, kEffectRate));
  Random random(p.seed);
  double phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kEffectRate;
    phase += kTwoPi * (p.thudHz + p.thudSweep * std::exp(-t * 40)) / kEffectRate;
    const double thud = p.thudLevel * std::exp(-t * p.thudDecay) * std::sin(phase);
    const double grain = random.uniform() < p.grains ? random.bipolar() : 0;
    const double noise = p.noiseLevel * std::exp(-t * p.noiseDecay) * p.noise(grain);
    s[i] = static_cast<float>(attackOf(t, p.attack) * (thud + noise));
  }
  normalise(s, p.peak);
  return mono(p.name, std::move(s));
}

// A shoe on tarmac: a short thump and a bright scuff.
Clip footstepTarmac() {
  return footstep({"footstepTarmac", 0.16, 0.0015, 70, 45, 32, 0.7, Biquad::highpass(kEffectRate, 1800), 1, 70, 0.55, 41, 0.8});
}

// A foot sinking into sand: a soft crunch of many grains over a dull thud.
Clip footstepSand() {
  return footstep({"footstepSand", 0.24, 0.015, 85, 0, 25, 0.35, Biquad::lowpass(kEffectRate, 2400), 0.25, 14, 1.8, 43, 0.65});
}

// The buttons' click: a short bright tick with a little body.
Clip click() {
  std::vector<float> s(samplesOf(0.03, kEffectRate));
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kEffectRate;
    s[i] = static_cast<float>(attackOf(t, 0.0005) * (std::exp(-t * 180) * std::sin(kTwoPi * 2200 * t) +
                                                     0.4 * std::exp(-t * 90) * std::sin(kTwoPi * 540 * t)));
  }
  normalise(s, 0.6);
  return mono("click", std::move(s));
}

// One bell-like note: a tone with two overtones that dies away at `decay` per second.
void addBell(std::vector<float>& s, double start, double hz, double decay, double level) {
  for (size_t i = samplesOf(start, kEffectRate); i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kEffectRate - start;
    const double v = std::sin(kTwoPi * hz * t) + 0.35 * std::sin(kTwoPi * 2 * hz * t) + 0.15 * std::sin(kTwoPi * 3 * hz * t);
    s[i] += static_cast<float>(level * attackOf(t, 0.002) * std::exp(-t * decay) * v);
  }
}

// A coin earned: two quick bright notes, the second a fourth above the first.
Clip coin() {
  std::vector<float> s(samplesOf(0.45, kEffectRate));
  addBell(s, 0, 987.77, 40, 0.8);      // B5, stopped short by its fast decay
  addBell(s, 0.07, 1318.51, 7, 1.0);   // E6, ringing on
  normalise(s, 0.55);
  return mono("coin", std::move(s));
}

// A small crowd cheering: voices that swell on an "ah" and rise in pitch, with hand claps.
Clip cheer() {
  const double seconds = 1.8;
  std::vector<float> s(samplesOf(seconds, kEffectRate));
  Random random(53);
  for (int voice = 0; voice < 18; ++voice) {
    const double base = 170 + 230 * random.uniform(), start = 0.12 * random.uniform();
    const double rise = 1.15 + 0.25 * random.uniform(), vibrato = 5 + 3 * random.uniform();
    Biquad f1 = Biquad::bandpass(kEffectRate, 750 + 120 * random.bipolar(), 5);
    Biquad f2 = Biquad::bandpass(kEffectRate, 1200 + 200 * random.bipolar(), 6);
    Biquad breath = Biquad::bandpass(kEffectRate, 1500, 0.8);
    double phase = 0;
    for (size_t i = samplesOf(start, kEffectRate); i < s.size(); ++i) {
      const double t = static_cast<double>(i) / kEffectRate - start;
      const double glide = 1 + (rise - 1) * std::min(1.0, t / 0.35) - 0.15 * std::max(0.0, t - 0.9);
      phase += kTwoPi * base * glide * (1 + 0.02 * std::sin(kTwoPi * vibrato * t)) / kEffectRate;
      const double saw = 2 * (phase / kTwoPi - std::floor(phase / kTwoPi + 0.5));
      const double envelope = attackOf(t, 0.18) * std::exp(-std::max(0.0, t - 0.7) * 2.6);
      s[i] += static_cast<float>(envelope * (f1(saw) + 0.7 * f2(saw) + 0.25 * breath(random.bipolar())) * 0.5);
    }
  }
  // Claps: short bursts of noise, about twenty over the cheer.
  Biquad clapBand = Biquad::bandpass(kEffectRate, 1300, 1.1);
  std::vector<float> claps(s.size());
  for (int k = 0; k < 22; ++k) {
    const size_t at = samplesOf(0.05 + 1.4 * random.uniform(), kEffectRate);
    const double level = 0.5 + 0.5 * random.uniform();
    for (size_t i = at; i < std::min(claps.size(), at + samplesOf(0.03, kEffectRate)); ++i)
      claps[i] += static_cast<float>(level * std::exp(-static_cast<double>(i - at) / kEffectRate * 160) * random.bipolar());
  }
  for (size_t i = 0; i < s.size(); ++i) s[i] += static_cast<float>(0.9 * clapBand(claps[i]));
  // The end fades to silence.
  const size_t fade = samplesOf(0.3, kEffectRate);
  for (size_t i = s.size() - fade; i < s.size(); ++i) s[i] *= static_cast<float>(s.size() - i) / static_cast<float>(fade);
  normalise(s, 0.7);
  return mono("cheer", std::move(s));
}

// A chat line arrived: a soft two-note blip.
Clip chatNotification() {
  std::vector<float> s(samplesOf(0.3, kEffectRate));
  for (auto [start, hz] : {std::pair{0.0, 783.99}, std::pair{0.09, 1174.66}}) {
    for (size_t i = samplesOf(start, kEffectRate); i < s.size(); ++i) {
      const double t = static_cast<double>(i) / kEffectRate - start;
      s[i] += static_cast<float>(attackOf(t, 0.004) * std::exp(-t * 16) * std::sin(kTwoPi * hz * t));
    }
  }
  normalise(s, 0.5);
  return mono("chatNotificationSound", std::move(s));
}

// ---- music -------------------------------------------------------------------------------------

double midiToHz(double note) { return 440.0 * std::pow(2.0, (note - 69) / 12); }

// A stereo mix being written: instruments add their notes at a time, a level and a place
// between the speakers, and a share of each goes to the room's echo.
class Mix {
 public:
  explicit Mix(double seconds) : left_(samplesOf(seconds, kMusicRate)), right_(left_.size()), send_(left_.size()) {}

  size_t size() const { return left_.size(); }
  // `pan` −1 left .. 1 right (equal loudness across); `room` the share sent to the echo.
  void add(const std::vector<float>& note, double start, double level, double pan, double room) {
    const size_t at = samplesOf(start, kMusicRate);
    const double angle = (std::clamp(pan, -1.0, 1.0) + 1) * kPi / 4;
    const double l = level * std::cos(angle), r = level * std::sin(angle);
    for (size_t i = 0; i < note.size() && at + i < left_.size(); ++i) {
      left_[at + i] += static_cast<float>(l * note[i]);
      right_[at + i] += static_cast<float>(r * note[i]);
      send_[at + i] += static_cast<float>(level * room * note[i]);
    }
  }

  // The echo of a small hall (four damped comb filters into two all-pass filters per side, the
  // right side's slightly longer so the two differ), added to the dry mix.
  void addRoom(double wet) {
    auto side = [&](int spread) {
      std::vector<float> out(send_.size());
      for (int delay : {558, 594, 638, 678}) {
        std::vector<float> line(static_cast<size_t>(delay + spread));
        size_t at = 0;
        float damped = 0;
        for (size_t i = 0; i < send_.size(); ++i) {
          const float y = line[at];
          damped = 0.75f * y + 0.25f * damped;
          line[at] = send_[i] + 0.8f * damped;
          at = (at + 1) % line.size();
          out[i] += y * 0.25f;
        }
      }
      for (int delay : {278, 112}) {
        std::vector<float> line(static_cast<size_t>(delay + spread / 2));
        size_t at = 0;
        for (float& v : out) {
          const float buffered = line[at];
          const float x = v;
          line[at] = x + 0.5f * buffered;
          v = buffered - 0.5f * x;
          at = (at + 1) % line.size();
        }
      }
      return out;
    };
    const std::vector<float> l = side(0), r = side(23);
    for (size_t i = 0; i < left_.size(); ++i) {
      left_[i] += static_cast<float>(wet * l[i]);
      right_[i] += static_cast<float>(wet * r[i]);
    }
  }

  // Interleaved stereo, brought to a loudness shared by every track (RMS), peaks rounded off.
  std::vector<float> finish(double loudness) {
    double sum = 0;
    for (size_t i = 0; i < left_.size(); ++i) sum += left_[i] * left_[i] + right_[i] * right_[i];
    const double rms = std::sqrt(sum / std::max<size_t>(1, 2 * left_.size()));
    const double gain = rms > 0 ? loudness / rms : 1;
    std::vector<float> out(2 * left_.size());
    for (size_t i = 0; i < left_.size(); ++i) {
      out[2 * i] = static_cast<float>(std::tanh(gain * left_[i]));
      out[2 * i + 1] = static_cast<float>(std::tanh(gain * right_[i]));
    }
    return out;
  }

  // Fades the last `seconds` down to nothing and the first few milliseconds up.
  void fadeEnds(double seconds) {
    const size_t fade = std::min(left_.size(), samplesOf(seconds, kMusicRate)), in = samplesOf(0.02, kMusicRate);
    for (size_t i = 0; i < fade; ++i) {
      const float k = static_cast<float>(i) / static_cast<float>(fade);
      left_[left_.size() - 1 - i] *= k;
      right_[right_.size() - 1 - i] *= k;
    }
    for (size_t i = 0; i < std::min(in, left_.size()); ++i) {
      const float k = static_cast<float>(i) / static_cast<float>(in);
      left_[i] *= k;
      right_[i] *= k;
    }
  }

 private:
  std::vector<float> left_, right_, send_;
};

// A plucked string (oud, qanun, guitar): a burst of noise circulating in a delay as long as one
// period, softened a little on each round. `ring` is the time to fall by 60 dB.
std::vector<float> pluck(double hz, double seconds, double ring, double brightness, Random& random) {
  std::vector<float> y(samplesOf(seconds + 0.05, kMusicRate));
  const double period = kMusicRate / hz - 0.5;  // the averaging adds half a sample
  const auto whole = static_cast<size_t>(period);
  const double decay = std::pow(0.001, 1.0 / (ring * hz));
  Biquad soften = Biquad::lowpass(kMusicRate, 800 + 6000 * brightness);
  auto at = [&](double position) {
    if (position < 0) return 0.0;
    const auto i = static_cast<size_t>(position);
    const double frac = position - static_cast<double>(i);
    return y[i] * (1 - frac) + (i + 1 < y.size() ? y[i + 1] : 0.0) * frac;
  };
  for (size_t n = 0; n < y.size(); ++n) {
    if (n <= whole) {
      y[n] = static_cast<float>(soften(random.bipolar()));
    } else {
      const double back = static_cast<double>(n) - period;
      y[n] = static_cast<float>(decay * 0.5 * (at(back) + at(back - 1)));
    }
  }
  const size_t release = samplesOf(0.05, kMusicRate), end = samplesOf(seconds, kMusicRate);
  for (size_t n = 0; n < y.size(); ++n)
    if (n >= end) y[n] *= static_cast<float>(std::max(0.0, 1 - static_cast<double>(n - end) / static_cast<double>(release)));
  return y;
}

// A warm pad: three slightly detuned saw waves, softened, rising and falling slowly.
std::vector<float> pad(double hz, double seconds) {
  const double attack = 0.6, release = 0.9;
  std::vector<float> y(samplesOf(seconds + release, kMusicRate));
  Biquad soften = Biquad::lowpass(kMusicRate, 1300, 0.8);
  double phases[3] = {0, 0.33, 0.71};
  const double detune[3] = {1, 1.004, 0.9962};
  for (size_t n = 0; n < y.size(); ++n) {
    const double t = static_cast<double>(n) / kMusicRate;
    double v = 0;
    for (int k = 0; k < 3; ++k) {
      phases[k] += hz * detune[k] / kMusicRate;
      v += 2 * (phases[k] - std::floor(phases[k])) - 1;
    }
    const double envelope = attackOf(t, attack) * (t > seconds ? std::max(0.0, 1 - (t - seconds) / release) : 1.0);
    y[n] = static_cast<float>(envelope * soften(v / 3));
  }
  return y;
}

// A round bass: a tone and two quiet overtones, quick to start, settling, let go quickly.
std::vector<float> bass(double hz, double seconds) {
  std::vector<float> y(samplesOf(seconds + 0.04, kMusicRate));
  for (size_t n = 0; n < y.size(); ++n) {
    const double t = static_cast<double>(n) / kMusicRate;
    const double envelope = attackOf(t, 0.006) * (0.7 + 0.3 * std::exp(-t * 6)) *
                            (t > seconds ? std::max(0.0, 1 - (t - seconds) / 0.04) : 1.0);
    const double w = kTwoPi * hz * t;
    y[n] = static_cast<float>(envelope * (std::sin(w) + 0.3 * std::sin(2 * w) + 0.1 * std::sin(3 * w)));
  }
  return y;
}

// An electric piano: a tone shaped by a second one at the same pitch whose share dies away.
std::vector<float> keys(double hz, double seconds) {
  std::vector<float> y(samplesOf(seconds + 0.3, kMusicRate));
  for (size_t n = 0; n < y.size(); ++n) {
    const double t = static_cast<double>(n) / kMusicRate;
    const double index = 1.4 * std::exp(-t * 3.5);
    const double envelope = attackOf(t, 0.003) * std::exp(-t * 1.8) * (t > seconds ? std::max(0.0, 1 - (t - seconds) / 0.3) : 1.0);
    y[n] = static_cast<float>(envelope * std::sin(kTwoPi * hz * t + index * std::sin(kTwoPi * hz * t)));
  }
  return y;
}

// ---- drums (each made once and placed where the pattern says) ----

// A struck skin: a tone that falls from `baseHz` + `sweepHz` to `baseHz` (at `sweepRate` per second)
// while it dies away at `decay` per second. The kick drum, and the hand drum's deep stroke.
std::vector<float> sweptDrum(double seconds, double baseHz, double sweepHz, double sweepRate, double decay) {
  std::vector<float> y(samplesOf(seconds, kMusicRate));
  double phase = 0;
  for (size_t n = 0; n < y.size(); ++n) {
    const double t = static_cast<double>(n) / kMusicRate;
    phase += kTwoPi * (baseHz + sweepHz * std::exp(-t * sweepRate)) / kMusicRate;
    y[n] = static_cast<float>(attackOf(t, 0.001) * std::exp(-t * decay) * std::sin(phase));
  }
  return y;
}

std::vector<float> kick() { return sweptDrum(0.35, 45, 90, 30, 9); }

std::vector<float> snare(Random& random) {
  std::vector<float> y(samplesOf(0.22, kMusicRate));
  Biquad body = Biquad::bandpass(kMusicRate, 1800, 0.7);
  for (size_t n = 0; n < y.size(); ++n) {
    const double t = static_cast<double>(n) / kMusicRate;
    y[n] = static_cast<float>(attackOf(t, 0.001) * (0.8 * std::exp(-t * 20) * body(random.bipolar()) +
                                                     0.5 * std::exp(-t * 30) * std::sin(kTwoPi * 185 * t)));
  }
  return y;
}

std::vector<float> hat(Random& random, double length) {
  std::vector<float> y(samplesOf(length, kMusicRate));
  Biquad hiss = Biquad::highpass(kMusicRate, 6500);
  for (size_t n = 0; n < y.size(); ++n) {
    const double t = static_cast<double>(n) / kMusicRate;
    y[n] = static_cast<float>(std::exp(-t * 4 / length) * hiss(random.bipolar()));
  }
  return y;
}

// The hand drum's two strokes: the deep one in the middle of the skin and the sharp one at its rim.
std::vector<float> doum() { return sweptDrum(0.4, 95, 40, 25, 7); }

std::vector<float> tek(Random& random) {
  std::vector<float> y(samplesOf(0.09, kMusicRate));
  Biquad ring = Biquad::bandpass(kMusicRate, 3200, 4);
  for (size_t n = 0; n < y.size(); ++n) {
    const double t = static_cast<double>(n) / kMusicRate;
    y[n] = static_cast<float>(std::exp(-t * 45) * (1.5 * ring(random.bipolar()) + 0.4 * std::sin(kTwoPi * 520 * t)));
  }
  return y;
}

// ---- a track's plan ----

struct Plan {
  std::string title;
  int bpm;
  int root;                    ///< MIDI note of the scale's first degree
  std::array<int, 7> scale;    ///< semitones above the root
  std::vector<int> chords;     ///< the degree each bar's chord stands on, repeated
  enum class Groove { HandDrum, Pulse, Easy } groove;
  uint64_t seed;
};

// The MIDI note of a scale degree (negative and past the octave included).
int noteOf(const Plan& p, int degree) {
  const int octave = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
  return p.root + 12 * octave + p.scale[static_cast<size_t>(degree - 7 * octave)];
}

// One note of a melody: where it starts in its two bars (in sixteenths), how long it lasts, and
// the scale step from the motif's first note.
struct MotifNote {
  int step, length, degree;
};

// A two-bar phrase: rhythm from a small stock of figures, steps that mostly move by one or two
// degrees, and a held note at the end.
std::vector<MotifNote> makeMotif(Random& random) {
  static const std::vector<std::vector<std::pair<int, int>>> figures = {
      {{0, 3}, {3, 1}, {4, 2}, {6, 2}, {8, 4}, {12, 2}, {14, 2}},
      {{0, 2}, {2, 2}, {4, 4}, {10, 2}, {12, 4}},
      {{0, 4}, {4, 2}, {6, 1}, {7, 1}, {8, 6}, {14, 2}},
      {{2, 2}, {4, 2}, {6, 2}, {8, 3}, {11, 1}, {12, 4}},
  };
  std::vector<MotifNote> motif;
  int degree = 0;
  for (int bar = 0; bar < 2; ++bar) {
    const auto& figure = figures[static_cast<size_t>(random.below(static_cast<int>(figures.size())))];
    for (size_t k = 0; k < figure.size(); ++k) {
      const bool last = bar == 1 && k + 1 == figure.size();
      motif.push_back({bar * 16 + figure[k].first, last ? 16 - figure[k].first : figure[k].second, degree});
      const int move = std::array<int, 6>{-2, -1, -1, 1, 1, 2}[static_cast<size_t>(random.below(6))];
      degree = std::clamp(degree + move, -3, 6);
    }
  }
  return motif;
}

// Writes one track into a mix of its own: intro (pad and a hint of the tune), the tune over the
// groove, a second tune higher up, and an outro that fades.
Clip renderTrack(const Plan& p, double* seconds) {
  constexpr int kIntro = 4, kPartA = 8, kPartB = 8, kOutro = 4, kBars = kIntro + kPartA + kPartB + kOutro;
  const double beat = 60.0 / p.bpm, bar = 4 * beat, sixteenth = beat / 4;
  *seconds = kBars * bar;
  Mix mix(*seconds + 1.0);  // the last notes ring into a second of fade
  Random random(p.seed);
  const auto kickSound = kick(), doumSound = doum();
  const auto snareSound = snare(random), tekSound = tek(random), closedHat = hat(random, 0.05), openHat = hat(random, 0.25);
  const std::vector<MotifNote> motifA = makeMotif(random), motifB = makeMotif(random);

  for (int b = 0; b < kBars; ++b) {
    const double t0 = b * bar;
    const int chord = p.chords[static_cast<size_t>(b) % p.chords.size()];
    const bool intro = b < kIntro, outro = b >= kBars - kOutro, partB = b >= kIntro + kPartA && !outro;
    // The chord, held for the bar, and its bass.
    for (int tone : {0, 2, 4}) mix.add(pad(midiToHz(noteOf(p, chord + tone) - 12), bar), t0, 0.10, tone == 2 ? -0.3 : 0.3, 0.5);
    if (!intro) {
      const double root = midiToHz(noteOf(p, chord) - 24);
      if (p.groove == Plan::Groove::Pulse) {
        for (int e = 0; e < 8; ++e) mix.add(bass(root, 1.6 * sixteenth), t0 + 2 * e * sixteenth, 0.30, 0, 0);
      } else {
        mix.add(bass(root, 5 * sixteenth), t0, 0.34, 0, 0);
        mix.add(bass(midiToHz(noteOf(p, chord + 4) - 24), 2 * sixteenth), t0 + 6 * sixteenth, 0.26, 0, 0);
        mix.add(bass(root, 6 * sixteenth), t0 + 8 * sixteenth, 0.30, 0, 0);
        mix.add(bass(midiToHz(noteOf(p, chord + 2) - 24), 2 * sixteenth), t0 + 14 * sixteenth, 0.24, 0, 0);
      }
    }
    // The groove.
    if (!intro && !outro) {
      for (int s = 0; s < 16; ++s) {
        const double t = t0 + s * sixteenth;
        const double swing = (s % 2 == 1 && p.groove == Plan::Groove::Easy) ? 0.25 * sixteenth : 0;
        switch (p.groove) {
          case Plan::Groove::HandDrum:  // the common four-beat hand-drum figure: doum tek . tek doum . tek .
            if (s == 0 || s == 8) mix.add(doumSound, t, 0.55, 0, 0.1);
            if (s == 2 || s == 6 || s == 12) mix.add(tekSound, t, 0.35, 0.25, 0.2);
            if (s == 15 || (partB && s == 10)) mix.add(tekSound, t, 0.2, 0.25, 0.2);
            mix.add(closedHat, t, s % 2 == 0 ? 0.08 : 0.05, -0.4, 0.1);
            break;
          case Plan::Groove::Pulse:
            if (s == 0 || s == 8 || (partB && s == 10)) mix.add(kickSound, t, 0.6, 0, 0);
            if (s == 4 || s == 12) mix.add(snareSound, t, 0.35, 0.1, 0.3);
            if (s % 4 == 2) mix.add(openHat, t, 0.09, -0.3, 0.1);
            else if (s % 2 == 0) mix.add(closedHat, t, 0.06, -0.3, 0.1);
            break;
          case Plan::Groove::Easy:
            if (s == 0 || s == 7 || s == 10) mix.add(kickSound, t + swing, 0.5, 0, 0);
            if (s == 4 || s == 12) mix.add(snareSound, t + swing, 0.22, 0.1, 0.3);
            mix.add(closedHat, t + swing, s % 2 == 0 ? 0.07 : 0.04, -0.35, 0.1);
            break;
        }
      }
    }
    // A pattern of chord tones on the keys in the pulse track, strummed chords in the easy one.
    if (!intro && p.groove == Plan::Groove::Pulse) {
      static const int arpeggio[8] = {0, 2, 4, 7, 4, 2, 0, 2};
      for (int e = 0; e < 8; ++e)
        mix.add(keys(midiToHz(noteOf(p, chord + arpeggio[e])), 1.5 * sixteenth), t0 + 2 * e * sixteenth, 0.09,
                e % 2 == 0 ? -0.5 : 0.5, 0.6);
    } else if (!intro && p.groove == Plan::Groove::Easy) {
      for (int hit : {0, 6, 10}) {
        for (int tone : {0, 2, 4})
          mix.add(keys(midiToHz(noteOf(p, chord + tone)), 3 * sixteenth), t0 + hit * sixteenth + 0.012 * tone, 0.07,
                  -0.2, 0.5);
      }
    }
    // The tune: the motif of its part, two bars long, moved onto each bar's chord.
    if (b % 2 == 0 && b + 1 < kBars) {
      const auto& motif = partB ? motifB : motifA;
      const int base = chord + (partB ? 7 : 4);
      for (const MotifNote& n : motif) {
        if (intro && n.step % 8 != 0) continue;  // the intro hints at the tune: its downbeats only
        const double start = t0 + n.step * sixteenth, length = n.length * sixteenth;
        const double hz = midiToHz(noteOf(p, base + n.degree));
        mix.add(pluck(hz, length, 1.4, 0.55, random), start, outro ? 0.22 : 0.3, 0.15, 0.45);
      }
    }
  }
  mix.addRoom(0.35);
  mix.fadeEnds(2 * bar);
  std::vector<float> samples = mix.finish(0.16);
  samples.resize(2 * samplesOf(*seconds + 0.5, kMusicRate));
  return Clip{p.title, kMusicRate, 2, std::move(samples)};
}

std::vector<Plan> plans() {
  return {
      // Hijaz on D: the step from the second degree to the third is wide, the sound of the desert.
      {"Dunes at Dusk", 96, 62, {0, 1, 4, 5, 7, 8, 10}, {0, 0, 1, 0, 6, 6, 1, 0}, Plan::Groove::HandDrum, 101},
      // Nahawand (harmonic minor) on A: the night drive along the sea.
      {"Corniche Lights", 108, 57, {0, 2, 3, 5, 7, 8, 11}, {0, 5, 3, 4}, Plan::Groove::Pulse, 202},
      // Ajam (major) on F: an easy afternoon in the harbour.
      {"Harbour Breeze", 88, 65, {0, 2, 4, 5, 7, 9, 11}, {0, 5, 3, 4, 0, 5, 1, 4}, Plan::Groove::Easy, 303},
  };
}

}  // namespace

std::vector<Clip> effects() {
  return {engine(), tyres(), gravel(), footstepTarmac(), footstepSand(), click(), coin(), cheer(), chatNotification()};
}

Soundtrack soundtrack() {
  Soundtrack out;
  out.clip = Clip{"soundtrack", kMusicRate, 2, {}};
  for (const Plan& p : plans()) {
    double seconds = 0;
    Clip track = renderTrack(p, &seconds);
    out.tracks.push_back({p.title, out.clip.seconds(), track.seconds(), p.bpm});
    out.clip.samples.insert(out.clip.samples.end(), track.samples.begin(), track.samples.end());
  }
  return out;
}

std::string trackListJson(const Soundtrack& soundtrack) {
  nlohmann::json tracks = nlohmann::json::array();
  for (const Track& t : soundtrack.tracks) {
    // Times to the millisecond: the track list is read by people too.
    tracks.push_back({{"title", t.title},
                      {"start", std::round(t.start * 1000) / 1000},
                      {"length", std::round(t.length * 1000) / 1000},
                      {"bpm", t.beatsPerMinute}});
  }
  return nlohmann::json{{"tracks", tracks}, {"length", std::round(soundtrack.clip.seconds() * 1000) / 1000}}.dump(2) + "\n";
}

namespace {

// Writes through a temporary file renamed over the target.
bool writeFile(const std::filesystem::path& file, const std::function<void(std::ofstream&)>& write, std::string* error) {
  const std::filesystem::path tmp = file.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (out) write(out);
    if (!out) {
      if (error) *error = "cannot write " + tmp.string();
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, file, ec);
  if (ec) {
    if (error) *error = "cannot replace " + file.string() + ": " + ec.message();
    return false;
  }
  return true;
}

void put16(std::ofstream& out, uint16_t v) {
  const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
  out.write(b, 2);
}
void put32(std::ofstream& out, uint32_t v) {
  put16(out, static_cast<uint16_t>(v & 0xFFFF));
  put16(out, static_cast<uint16_t>(v >> 16));
}

}  // namespace

bool writeWav(const std::filesystem::path& file, const Clip& clip, std::string* error) {
  const auto bytes = static_cast<uint32_t>(clip.samples.size() * 2);
  return writeFile(
      file,
      [&](std::ofstream& out) {
        out.write("RIFF", 4);
        put32(out, 36 + bytes);
        out.write("WAVEfmt ", 8);
        put32(out, 16);  // the format block's size
        put16(out, 1);   // PCM
        put16(out, static_cast<uint16_t>(clip.channels));
        put32(out, static_cast<uint32_t>(clip.rate));
        put32(out, static_cast<uint32_t>(clip.rate * clip.channels * 2));
        put16(out, static_cast<uint16_t>(clip.channels * 2));
        put16(out, 16);
        out.write("data", 4);
        put32(out, bytes);
        std::vector<char> data(bytes);
        for (size_t i = 0; i < clip.samples.size(); ++i) {
          const auto v = static_cast<int16_t>(std::lround(std::clamp(clip.samples[i], -1.0f, 1.0f) * 32767));
          data[2 * i] = static_cast<char>(v & 0xFF);
          data[2 * i + 1] = static_cast<char>((v >> 8) & 0xFF);
        }
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
      },
      error);
}

bool generateAll(const std::filesystem::path& folder, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    if (error) *error = "cannot make " + folder.string() + ": " + ec.message();
    return false;
  }
  for (const Clip& c : effects())
    if (!writeWav(folder / (c.name + ".wav"), c, error)) return false;
  const Soundtrack music = soundtrack();
  if (!writeWav(folder / "soundtrack.wav", music.clip, error)) return false;
  const std::string list = trackListJson(music);
  return writeFile(folder / "soundtrack.json", [&](std::ofstream& out) { out << list; }, error);
}

}  // namespace tools::sounds
