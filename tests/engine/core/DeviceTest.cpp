// Devices side by side in one process.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "support/DeviceFixture.h"

namespace {

struct Counter {
  int value = 0;
};

TEST(DeviceTest, TwoDevicesInOneProcessShareNothing) {
  testsupport::TempDir dir;
  engine::Device a(testsupport::manualOptions(dir / "a", "a"));
  engine::Device b(testsupport::manualOptions(dir / "b", "b"));
  // Globals are looked up by type within a device. The other device answers with its own fresh
  // Counter, still 0.
  a.global<Counter>().value = 5;
  EXPECT_EQ(b.global<Counter>().value, 0);
  a.settings().setString("UserName", "alice");
  EXPECT_FALSE(b.settings().hasKey("UserName"));
  a.world().createObject("only-on-a");
  // Only this device is stepped, so the other's frame count must stay 0.
  a.step(1.0f);
  EXPECT_EQ(b.time().frameCount(), 0);
  EXPECT_EQ(b.world().find("only-on-a"), nullptr);
  a.setInternetReachable(false);
  EXPECT_TRUE(b.internetReachable());
  {
    engine::DeviceScope scope(b);
    EXPECT_EQ(engine::Device::current(), &b);
  }
  // Leaving the scope restores what was current before: none, as neither construction nor stepping
  // left a device set.
  EXPECT_EQ(engine::Device::current(), nullptr);
}

}  // namespace
