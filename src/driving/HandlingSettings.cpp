/*
 * The set lives in the device's globals, shared by all callers.
 */
#include "driving/HandlingSettings.h"

#include "engine/core/Device.h"

namespace driving {

HandlingSettings& HandlingSettings::of(engine::Device& device) { return device.global<HandlingSettings>(); }

}  // namespace driving
