#pragma once
// A bot's fingers on the driving dashboard: the gas and brake pedals held or lifted and the
// steering strip slid, with injected touches (the path a player's fingers take). Where the scene
// has no dashboard they keep what they would press, and apply() writes the pedal state and the
// steer angle the controls would write into the car.
namespace engine {
class Device;
}

namespace driving {

class Car_Move;

class DashboardFingers {
 public:
  // Fingers of the bots, well away from a real mouse (finger 0).
  static constexpr int kGasFinger = 21, kBrakeFinger = 22, kSteerFinger = 23;

  explicit DashboardFingers(engine::Device& device) : device_(&device) {}

  void gas(bool down) { press(kGasFinger, down); }
  void brake(bool down) { press(kBrakeFinger, down); }
  void steer(float part);  ///< -1 full left .. 1 full right
  // Without a dashboard: the pedals and the steering into the car itself.
  void apply(Car_Move& car) const;
  // Every finger off the screen.
  void release();

  bool gasDown() const { return gasDown_; }
  bool brakeDown() const { return brakeDown_; }

 private:
  void press(int finger, bool down);
  engine::Device* device_;
  bool gasDown_ = false, brakeDown_ = false, steerDown_ = false;
  float steerPart_ = 0;
};

}  // namespace driving
