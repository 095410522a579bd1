// What a store may change against the record as last stored: the cases an honest client makes
// pass, and every step beyond what play can do is refused with its reason.
#include <gtest/gtest.h>

#include <limits>

#include "servers/account/StoreBounds.h"

namespace accountserver {
namespace {

// Judges changed copies of one stored record with storeOutOfBounds, which answers nothing for a
// store within the bounds and a text with the reason otherwise. Each case starts from same(),
// changes a few fields and is judged some seconds after this moment. Times are counted from this
// fixed number and not from the clock, so the results do not depend on when the test runs.
constexpr double kStoredAt = 1'800'000'000;  // the basis was stored then (s since 1970)

// The values leave room for the cases: 20 rubies cover the exchanges of 10 and 9, 1000 coins cover
// a product at 900, and a last kick 600 s back lets a case move it either way.
PlayerRecord basis() {
  PlayerRecord b;
  b.userName = "Fair1";
  b.coin = 1000;
  b.ruby = 20;
  b.rep = 4;
  b.driftMax = 5000;
  b.lastTimeKicked = kStoredAt - 600;
  b.equipedProducts = "3-6-2-1,2-1-1-2";
  b.boughtProducts = "3-6-2-1,3-1-2-1,2-1-1-2";
  b.storedAt = kStoredAt;
  return b;
}

// Copies the basis field by field, so a refusal can only come from what the case changed.
account::UserInformationSentSerializable same() {
  const PlayerRecord b = basis();
  account::UserInformationSentSerializable s;
  s.userName = b.userName;
  s.coin = b.coin, s.ruby = b.ruby, s.rep = b.rep, s.driftMax = b.driftMax, s.lastTimeKicked = b.lastTimeKicked;
  s.equipedProducts = b.equipedProducts, s.boughtProducts = b.boughtProducts;
  return s;
}

// The products the basis already owns cost 0. One at 900 is within its 1000 coins and one at 45000
// is far beyond them; 9-9-9-9 is left out on purpose, as a product without a price.
Prices prices() { return Prices{{{"3-6-2-1", 0}, {"3-1-2-1", 0}, {"2-1-1-2", 0}, {"2-1-1-1", 45000}, {"3-4-1-2", 900}}}; }

struct Case {
  const char* what;
  double seconds;  ///< since the basis was stored
  // A plain function pointer, so the lambdas in the table cannot capture; they work on the store
  // they are given and on constants.
  void (*change)(account::UserInformationSentSerializable&);
  const char* refusal;  ///< a word of the reason; nullptr: within the bound
};

// The limits are seen from both sides: in 15 s drifting pays 6 x 15 = 90 coins, which pass, while
// 1000 do not. Ten rubies for 1000 coins make 100 coins a ruby, so nine rubies pay for the product
// at 900 with coins unchanged.
TEST(StoreBounds, HonestPlayPassesAndEveryStepBeyondItIsRefused) {
  // The fastest drifting pays 6 coins and 640 points a second; a sync comes every 15 s.
  const Case cases[] = {
      {"nothing changed", 15, [](auto&) {}, nullptr},
      {"15 s of the best drifting", 15, [](auto& s) { s.coin += 6 * 15, s.driftMax += 640 * 15; }, nullptr},
      {"a sync after a dropped connection (a minute)", 60, [](auto& s) { s.coin += 6 * 60; }, nullptr},
      {"spending coins on fuel", 15, [](auto& s) { s.coin -= 115; }, nullptr},
      {"rubies exchanged for coins", 2, [](auto& s) { s.ruby -= 10, s.coin += 1000; }, nullptr},
      {"a product bought at its price", 5, [](auto& s) { s.boughtProducts += ",3-4-1-2", s.coin -= 900; }, nullptr},
      {"a product bought with exchanged rubies", 5,
       [](auto& s) { s.boughtProducts += ",3-4-1-2", s.ruby -= 9, s.coin += 0; }, nullptr},
      {"a kick now", 15, [](auto& s) { s.lastTimeKicked = kStoredAt + 10; }, nullptr},
      {"coins beyond drifting", 15, [](auto& s) { s.coin += 1000; }, "coins"},
      {"the largest coin total", 15, [](auto& s) { s.coin = std::numeric_limits<int32_t>::max(); }, "coins"},
      {"rubies out of nowhere", 15, [](auto& s) { s.ruby += 1; }, "rubies"},
      {"the largest ruby total", 15, [](auto& s) { s.ruby = std::numeric_limits<int32_t>::max(); }, "rubies"},
      {"negative coins", 15, [](auto& s) { s.coin = std::numeric_limits<int32_t>::min(); }, "negative"},
      {"negative rubies", 15, [](auto& s) { s.ruby = -5; }, "negative"},
      {"a reputation of one's own", 15, [](auto& s) { s.rep = std::numeric_limits<int32_t>::max(); }, "rep"},
      {"a best drift beyond any chain", 15, [](auto& s) { s.driftMax = std::numeric_limits<int32_t>::max(); }, "drift"},
      {"a kick in the far future", 15, [](auto& s) { s.lastTimeKicked = 1e308; }, "lastTimeKicked"},
      {"a kick moved back (to kick again sooner)", 15, [](auto& s) { s.lastTimeKicked = 0; }, "lastTimeKicked"},
      {"a product nobody sells", 15, [](auto& s) { s.boughtProducts += ",9-9-9-9"; }, "catalog"},
      {"a product not paid for", 15, [](auto& s) { s.boughtProducts += ",2-1-1-1"; }, "coins"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = same();
    c.change(s);
    // The basis is built anew for each case, and the time passed in is what decides how much may
    // have been earned.
    const auto why = storeOutOfBounds(basis(), s, kStoredAt + c.seconds, prices());
    if (!c.refusal) {
      EXPECT_FALSE(why) << *why;
    } else {
      // Without a reason there is no text to search, so the test stops here before the pointer is
      // used.
      ASSERT_TRUE(why);
      EXPECT_NE(why->find(c.refusal), std::string::npos) << *why;
    }
  }
}

TEST(StoreBounds, TheCatalogsPricesComeFromItsFile) {
  // The path is built from the source directory at compile time, so the test runs from any working
  // directory.
  const Prices p = Prices::fromFile(BRAKORA_SOURCE_DIR "/content/catalog/products.json");
  EXPECT_EQ(p.byId.at("2-1-1-1"), 45000);
  EXPECT_EQ(p.byId.at("3-6-2-1"), 0);
  EXPECT_THROW(Prices::fromFile("/nonexistent/products.json"), std::runtime_error);
}

}  // namespace
}  // namespace accountserver
