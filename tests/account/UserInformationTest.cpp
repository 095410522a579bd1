// The player record: product lists from received ids (starters, unknown ids, the guaranteed car),
// what a sync-set carries, the merge with its clamp; and the two ciphers with the configured keys.
#include <gtest/gtest.h>

#include "account/Aes.h"
#include "account/UserInformation.h"
#include "account/magicMashroom.h"
#include "catalog/TarvexProduct.h"
#include "catalog/TarvexProducts.h"
#include "engine/base/Config.h"
#include "engine/base/Log.h"
#include "engine/core/World.h"
#include "platform/crypto/CryptoError.h"
#include "support/DeviceFixture.h"

using account::UserInformation;

namespace {

// Fills player records by hand, copies or merges them into a UserInformation, and reads back the
// totals and the comma-joined product ids. A test gets its own device fixture and a product
// registry added to that fixture's world; the registry turns ids into products, and the device log
// shows which ids it could not find. The cipher test needs no record: it takes its keys from a
// configuration written under the fixture's folder.
class UserInformationTest : public ::testing::Test {
 protected:
  testsupport::DeviceFixture fixture;
  // Must stay below fixture: members are built in declaration order, and this initialiser already
  // calls fixture.world().
  catalog::TarvexProducts* registry = fixture.world().createObject("TarvexProducts")->addComponent<catalog::TarvexProducts>();

  std::string idsOf(const std::vector<UserInformation::ProductPtr>& products) { return UserInformation::productIds(products); }
};

TEST_F(UserInformationTest, ReceivedIdListsBecomeProductListsWithACar) {
  struct Case {
    const char* what;
    std::string equipped, bought;
    std::string equippedAfter, boughtAfter;
    size_t errors;  ///< ids of the equipped list that were not found
  };
  // The starters replace only an empty string. In the last row the bought list "9-9-9-9" is not
  // empty but leaves nothing known, so it ends with just the car 2-1-1-2. In the second row the
  // bought list keeps 2-1-1-4 alone, because that is already a car.
  const Case cases[] = {
      {"empty lists: the starters, which hold a car", "", "", "2-1-1-2,3-1-2-1,3-6-2-1", "2-1-1-2,3-1-2-1,3-6-2-1", 0},
      {"an empty piece between two ids", "3-6-2-1,,3-1-2-1", "2-1-1-4", "3-6-2-1,3-1-2-1,2-1-1-2", "2-1-1-4", 1},
      {"clothes only: the first starter car goes last", "3-6-1-1", "3-6-1-1,3-1-2-1", "3-6-1-1,2-1-1-2", "3-6-1-1,3-1-2-1,2-1-1-2", 0},
      {"ids the registry does not hold", "9-9-9-9,2-1-1-3", "9-9-9-9", "2-1-1-3", "2-1-1-2", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::LogCapture log(fixture.device->log());
    account::UserInformationSerializable received;
    received.userName = "Zaid";
    received.driftMax = 812;
    received.equipedProducts = c.equipped;
    received.boughtProducts = c.bought;
    UserInformation u;
    u.copyDriftAndProducts(received, registry, fixture.device->log());
    EXPECT_EQ(idsOf(u.equipedProducts), c.equippedAfter);
    EXPECT_EQ(idsOf(u.boughtProducts), c.boughtAfter);
    EXPECT_EQ(u.driftMax, 812);
    // Counts the equipped list only: the last row has an unknown id in both lists and still
    // expects 1. An empty piece between commas counts as an id that was not found.
    EXPECT_EQ(log.count("product is not in the local products list, product ID is "), c.errors);
  }
}

TEST_F(UserInformationTest, ASyncSetCarriesTotalsAndIdsAndNeverABan) {
  UserInformation u = UserInformation::withUsername("Zaid");
  u.coin = 40;
  u.ruby = 2;
  u.rep = 7;
  u.driftMax = 900;
  // A half is exact in binary floating point, so the equality checks and the JSON text below need
  // no tolerance.
  u.lastTimeKicked = 1700000123.5;
  u.isUserBanned = true;
  const auto sent = u.toSent();
  EXPECT_FALSE(sent.isUserBanned);
  EXPECT_EQ(sent.equipedProducts, "");
  EXPECT_EQ(sent.boughtProducts, "");
  EXPECT_EQ(sent.lastTimeKicked, 1700000123.5);
  // The ids go out in list order, not sorted: 3-6-2-1 stays ahead of 3-1-2-1.
  u.equipedProducts = {registry->pList.find("3-6-2-1"), registry->pList.find("3-1-2-1")};
  EXPECT_EQ(u.toSent().equipedProducts, "3-6-2-1,3-1-2-1");
  // Compares the whole text, so a renamed, added or reordered field fails here; an empty list is
  // still sent, as "".
  EXPECT_EQ(u.toSent().toJson(),
            R"({"userName":"Zaid","coin":40,"ruby":2,"lastTimeKicked":1700000123.5,"isUserBanned":false,"rep":7,)"
            R"("driftMax":900,"equipedProducts":"3-6-2-1,3-1-2-1","boughtProducts":""})");
}

TEST_F(UserInformationTest, TheMergeAddsTheUnsyncedChangesAndNothingStaysBelowZero) {
  UserInformation u = UserInformation::withUsername("Zaid");
  u.addCoin(-15);
  u.addRuby(4);
  u.driftMaxSession = 30;
  u.lastTimeKicked = 55;
  account::UserInformationSerializable server;
  server.userName = "Zaid";
  server.timeStamp = 1700000000.75;
  server.coin = 10;
  server.ruby = 1;
  server.driftMax = 500;
  server.lastTimeKicked = 99;  // the record keeps its own
  u.mergeServerTotals(server);
  // The server's 10 plus the session's -15. The merge leaves the negative total standing, so
  // clampTotals has to come after it.
  EXPECT_EQ(u.coin, -5);
  u.clampTotals();
  EXPECT_EQ(u.coin, 0);
  EXPECT_EQ(u.ruby, 5);
  EXPECT_EQ(u.driftMax, 530);
  EXPECT_EQ(u.lastTimeKicked, 55);
  EXPECT_EQ(u.timeStamp, 1700000000.75);
  EXPECT_EQ(u.coinSession, -15) << "the changes stay counted until the server has them";
}

TEST_F(UserInformationTest, TheConfiguredKeysEncryptMessagesAndTheStoredName) {
  const auto env = testsupport::makeLocalEnv(fixture.dir.path() / "env");
  const auto keys = engine::Keys::fromConfig(env.config);
  const account::Aes aes(keys);
  // Padding adds at least one byte: 15 bytes fill one block, while 16 bytes need a whole second
  // block, giving 32.
  EXPECT_EQ(aes.encrypt(std::string(15, 'a')).size(), 16u);
  EXPECT_EQ(aes.encrypt(std::string(16, 'a')).size(), 32u);
  EXPECT_EQ(aes.decrypt(aes.encrypt("{\"reqID\":1}")), "{\"reqID\":1}");
  EXPECT_FALSE(aes.decrypt("fifteen bytes!!").has_value()) << "not whole blocks";
  EXPECT_FALSE(aes.decrypt("").has_value());

  const std::string stored = account::magicMashroom::Encrypt("Zaidoon8", keys.usernameKey);
  EXPECT_EQ(stored.size(), 24u) << "16 cipher bytes in Base64";
  EXPECT_EQ(account::magicMashroom::Decrypt(stored, keys.usernameKey), "Zaidoon8");
  // This cipher reports bad input by throwing, where Aes::decrypt above returns an empty optional.
  EXPECT_THROW(account::magicMashroom::Decrypt("not base64!", keys.usernameKey), platform::CryptoError);
  // Both keys are sixteen characters long, so they differ in content and not in length.
  const std::string other = account::magicMashroom::Encrypt("Zaidoon8", "ABCDEFGHIJKLMNOP");
  EXPECT_THROW(account::magicMashroom::Decrypt(other, "0123456789abcdef"), platform::CryptoError) << "a wrong key";
}

}  // namespace
