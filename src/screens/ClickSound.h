#pragma once
// The buttons' click, heard the same everywhere, in the menu and in the town alike. The main
// scene gives it its audio source; before that a click is silent.
#include "engine/core/Object.h"

namespace engine {
class AudioSource;
class Device;
}  // namespace engine

namespace screens {

struct ClickSound {
  engine::Ref<engine::AudioSource> source;

  static ClickSound& of(engine::Device& device);
  static void play(engine::Device& device);
};

}  // namespace screens
