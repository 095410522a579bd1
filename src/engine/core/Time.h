#pragma once
// Frame and physics-step time of one device. The clock behind it is real in the game and manual
// in tests, so a test steps frames and physics steps exactly.
#include <chrono>
#include <cstdint>

namespace engine {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual double now() const = 0;  ///< seconds since the clock was made
};

class RealClock : public Clock {
 public:
  RealClock() : start_(std::chrono::steady_clock::now()) {}
  double now() const override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_;
};

class ManualClock : public Clock {
 public:
  double now() const override { return now_; }
  void advance(double seconds) { now_ += seconds; }

 private:
  double now_ = 0;
};

class Time {
 public:
  // Inside a physics step the frame length reads as the step length and `time` as the step's
  // time, as components expect in their per-step code.
  float deltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
  float unscaledDeltaTime() const { return unscaledDeltaTime_; }
  float fixedDeltaTime() const { return fixedDeltaTime_; }  ///< the step length (s)
  void setFixedDeltaTime(float seconds) { fixedDeltaTime_ = seconds; }
  float time() const { return inFixedStep_ ? static_cast<float>(fixedTime_) : static_cast<float>(time_); }
  double timeExact() const { return inFixedStep_ ? fixedTime_ : time_; }
  float fixedTime() const { return static_cast<float>(fixedTime_); }
  float unscaledTime() const { return static_cast<float>(unscaledTime_); }
  float realtimeSinceStartup() const { return static_cast<float>(realtime_); }
  float timeScale() const { return timeScale_; }
  void setTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
  float maximumDeltaTime() const { return maximumDeltaTime_; }
  void setMaximumDeltaTime(float s) { maximumDeltaTime_ = s; }
  int64_t frameCount() const { return frameCount_; }
  int64_t fixedStepCount() const { return fixedStepCount_; }
  bool inFixedStep() const { return inFixedStep_; }

 private:
  friend class Device;
  float deltaTime_ = 0, unscaledDeltaTime_ = 0, fixedDeltaTime_ = 0.02f;
  double time_ = 0, fixedTime_ = 0, unscaledTime_ = 0, realtime_ = 0;
  double accumulator_ = 0;
  float timeScale_ = 1, maximumDeltaTime_ = 1.0f / 3.0f;
  int64_t frameCount_ = 0, fixedStepCount_ = 0;
  bool inFixedStep_ = false;
};

}  // namespace engine
