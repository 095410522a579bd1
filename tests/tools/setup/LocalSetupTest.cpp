/*
 * Runs the local setup three times on one folder to check that an existing configuration is
 * completed rather than replaced. The first run makes the full file, from which the test strips
 * some keys; the second must put back just those, and the third must find nothing to add. All
 * steps work on the same file, so their order matters.
 */
#include "tools/setup/LocalSetup.h"

#include <gtest/gtest.h>

#include "engine/base/Config.h"
#include "platform/crypto/Signature.h"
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

  // An older configuration: without the two ticket keys and the platform's key pairs.
  std::string text = testsupport::readFile(first.config), older;
  // Goes line by line and relies on the text ending in a newline, which brings `at` exactly to the
  // size. For "a=1\nb=2\n", 8 characters long, it takes the values 0, 4 and 8.
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at + 1);
    bool newer = false;
    for (const char* name : {"room_ticket_key", "join_ticket_key", "receipt_", "identity_"})
      newer = newer || line.rfind(name, 0) == 0;
    if (!newer) older += line;
    at = end + 1;
  }
  testsupport::writeFile(first.config, older);
  const auto aesBefore = engine::Config::fromFile(first.config).string("keys.aes_key");

  const auto second = tools::makeLocalSetup(o);
  EXPECT_FALSE(second.created);
  // Comparing whole vectors fixes the order of the added keys too, not just the set.
  EXPECT_EQ(second.addedKeys,
            (std::vector<std::string>{"room_ticket_key", "join_ticket_key", "receipt_private_key", "receipt_public_key",
                                      "identity_private_key", "identity_public_key"}));
  const auto config = engine::Config::fromFile(first.config);
  EXPECT_EQ(config.string("keys.aes_key"), aesBefore);
  EXPECT_EQ(config.string("keys.room_ticket_key").size(), 64u);
  EXPECT_EQ(config.string("keys.join_ticket_key").size(), 64u);
  // Each pair's public half checks what its private half signs, and no other pair's.
  const auto store = platform::SigningKey::fromPemFile(config.path("keys.receipt_private_key"));
  const auto storePublic = platform::VerifyingKey::fromPemFile(config.path("keys.receipt_public_key"));
  const auto identityPublic = platform::VerifyingKey::fromPemFile(config.path("keys.identity_public_key"));
  EXPECT_TRUE(storePublic.verify("order", store.sign("order")));
  EXPECT_FALSE(identityPublic.verify("order", store.sign("order")));
  // The mask leaves the read, write and execute bits, which must equal 0600; a file with 0644
  // would fail.
  EXPECT_EQ(std::filesystem::status(config.path("keys.receipt_private_key")).permissions() &
                std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  EXPECT_TRUE(tools::makeLocalSetup(o).addedKeys.empty());
}

}  // namespace
