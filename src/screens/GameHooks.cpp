/*
 * Hands out the GameHooks record shared by its callers on one device.
 */
#include "screens/GameHooks.h"

#include "engine/core/Device.h"

namespace ui {

GameHooks& GameHooks::of(engine::Device& device) { return device.global<GameHooks>(); }

}  // namespace ui
