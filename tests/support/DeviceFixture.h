#pragma once
// A headless device on the manual clock in a temporary data folder.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Device.h"
#include "support/TestSupport.h"

namespace testsupport {

inline engine::DeviceOptions manualOptions(const std::filesystem::path& dataDir, const std::string& name = "test") {
  engine::DeviceOptions o;
  o.name = name;
  o.dataDir = dataDir;
  o.manualClock = true;
  o.headless = true;
  return o;
}

struct DeviceFixture {
  TempDir dir{"brakora-device"};
  std::unique_ptr<engine::Device> device = std::make_unique<engine::Device>(manualOptions(dir.path() / "data"));
  engine::World& world() { return device->world(); }
};

}  // namespace testsupport
