#pragma once
// A mixer group that sources play through. Its level is set through named parameters in dB
// (0 = unchanged, −80 or below = silent, +x louder); the group's gain is the product of its
// parameters' gains, gain = 10^(dB / 20).
#include <map>
#include <string>

namespace engine {

float decibelsToGain(float dB);  ///< 0 at or below −80 dB
float gainToDecibels(float gain);  ///< −80 for 0 and below

class AudioMixer {
 public:
  static constexpr float kSilentDb = -80;

  explicit AudioMixer(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }

  void addParameter(const std::string& parameter, float dB = 0) { levels_[parameter] = dB; }
  // Sets a parameter's level (dB); false when the group has no such parameter.
  bool setFloat(const std::string& parameter, float dB);
  // Reads a parameter's level (dB) into `dB`; false (and `dB` untouched) when there is none.
  bool getFloat(const std::string& parameter, float& dB) const;
  float gain() const;

 private:
  std::string name_;
  std::map<std::string, float> levels_;
};

}  // namespace engine
