// The client program itself: a headless run ends cleanly and leaves the device's settings file.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/Process.h"
#include "support/TestSupport.h"

namespace {

TEST(ClientTest, HeadlessRunExitsCleanlyAndLeavesItsSettingsFile) {
  testsupport::TempDir dir;
  testsupport::Process client(testsupport::binDir() / "brakora",
                              {"--headless", "--seconds", "2", "--data-dir", (dir / "device").string()},
                              dir / "client.log");
  EXPECT_EQ(client.wait(std::chrono::seconds(30)), 0) << client.log();
  EXPECT_TRUE(std::filesystem::exists(dir / "device/settings.json"));
}

}  // namespace
