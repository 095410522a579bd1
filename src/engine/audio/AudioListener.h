#pragma once
// Where the device hears from (the first enabled listener; spatial sources fade with their
// distance to it), and the device-wide pause and volume of everything heard.
#include "engine/core/Component.h"

namespace engine {

class Device;
class World;

class AudioListener : public Component {
  ENGINE_COMPONENT(AudioListener)
 public:
  // The first enabled listener on an active object, or null.
  static AudioListener* active(World& world);
  // The device's listener state (of the device whose frame runs; see also the Device overloads).
  static bool pause();
  static void setPause(bool paused);
  static float volume();  ///< 0..1
  static void setVolume(float volume);
  static bool pause(Device& device);
  static void setPause(Device& device, bool paused);
  static float volume(Device& device);
  static void setVolume(Device& device, float volume);

  void awake() override;
};

}  // namespace engine
