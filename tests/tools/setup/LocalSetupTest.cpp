#include "tools/setup/LocalSetup.h"

#include <gtest/gtest.h>

#include "engine/base/Config.h"
#include "support/TestSupport.h"

namespace {

class LocalSetupTest : public ::testing::Test {
 protected:
  testsupport::TempDir dir{"brakora-setup"};
};

TEST_F(LocalSetupTest, AKeptConfigurationGetsTheKeysItLacksAndKeepsTheRest) {
  tools::SetupOptions o;
  o.dir = dir.path();
  const auto first = tools::makeLocalSetup(o);
  ASSERT_TRUE(first.created);
  EXPECT_TRUE(first.addedKeys.empty());

  // An older configuration: without the two ticket keys.
  std::string text = testsupport::readFile(first.config), older;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at + 1);
    if (line.rfind("room_ticket_key", 0) != 0 && line.rfind("join_ticket_key", 0) != 0) older += line;
    at = end + 1;
  }
  testsupport::writeFile(first.config, older);
  const auto aesBefore = engine::Config::fromFile(first.config).string("keys.aes_key");

  const auto second = tools::makeLocalSetup(o);
  EXPECT_FALSE(second.created);
  EXPECT_EQ(second.addedKeys, (std::vector<std::string>{"room_ticket_key", "join_ticket_key"}));
  const auto config = engine::Config::fromFile(first.config);
  EXPECT_EQ(config.string("keys.aes_key"), aesBefore);
  EXPECT_EQ(config.string("keys.room_ticket_key").size(), 64u);
  EXPECT_EQ(config.string("keys.join_ticket_key").size(), 64u);

  EXPECT_TRUE(tools::makeLocalSetup(o).addedKeys.empty());
}

}  // namespace
