#include "screens/GameHooks.h"

#include "engine/core/Device.h"

namespace screens {

GameHooks& GameHooks::of(engine::Device& device) { return device.global<GameHooks>(); }

}  // namespace screens
