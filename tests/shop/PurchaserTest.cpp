// Rubies for real money on headless devices: the desktop store and the real brakora-account (its
// validation endpoint), and a scripted endpoint for the answers the real one cannot be made to
// give. A pack bought is credited once on the server and on the device; the answer decides what
// becomes of the stored receipt; a stored receipt is validated at the next login, and a purchase
// the app did not live to keep comes over again from the store.
#include "shop/Purchaser.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "engine/base/Log.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/Text.h"
#include "platform/store/DesktopStore.h"
#include "protocol/account/ServerRequestMessageIAP.h"
#include "protocol/account/UserInformationSerializable.h"
#include "screens/CrossRoadsSceneHolder.h"
#include "screens/LandingSceneHolder.h"
#include "screens/TownExit.h"
#include "screens/popUpManager.h"
#include "support/HttpsServer.h"
#include "support/LinkWorld.h"
#include "support/TcpRelay.h"

using namespace accounttest;
using Visibality = screens::PurchaserVisibality;

namespace {

class PurchaserTest : public ::testing::Test {
 protected:
  LinkWorld world;

  static shop::Purchaser& purchaser(engine::Device& d) { return *shop::Purchaser::instance(d); }
  static Visibality state(engine::Device& d) { return shop::Purchaser::shared(d).currentPurchaserVisibalityState; }
  static bool stored(engine::Device& d) { return d.settings().hasKey("receipt"); }

  // A player logged in on a new device, with the store set up.
  std::unique_ptr<engine::Device> player(const std::string& name, std::vector<std::pair<std::string, std::string>> config = {},
                                         std::filesystem::path dataDir = {}) {
    world.server.connect().claim(name);  // or taken already, by the player's earlier device
    DeviceSetup setup;
    setup.storedUsername = name;
    setup.config = std::move(config);
    setup.dataDir = std::move(dataDir);
    auto d = world.device(setup);
    EXPECT_TRUE(world.until([&] { return authenticated(*d) && purchaser(*d).IsInitialized(); }, {d.get()}));
    return d;
  }

  // Opens the window as the town's ruby counter does and waits until it is fully shown.
  void open(engine::Device& d) {
    purchaser(d).showGetMoreDiamondsGUIEvent();
    ASSERT_TRUE(world.until([&] { return state(d) == Visibality::visibal; }, {&d}));
  }

  // Taps a control of the window once the loading screen no longer covers it, as a player would.
  bool press(engine::Device& d, const std::string& control) {
    return world.until([&] { return !loadingCovers(d) && tap(d, "getMoreDiamondsCanvas/Window/" + control); }, {&d});
  }
  bool buy(engine::Device& d, const std::string& pack) {
    return press(d, "Packs/diamond" + std::to_string(account::rubyPack(pack)->rubies) + "PackageCard/buyButton");
  }

  int32_t serverRubies(const std::string& name) { return std::stoi(world.server.storedRecord(name).at("ruby")); }

  static std::string price(engine::Device& d, const std::string& pack) {
    for (size_t i = 0; i < account::kRubyPacks.size(); ++i)
      if (account::kRubyPacks[i].id == pack) return purchaser(d).priceTexts[i]->text;
    return {};
  }

  // The device goes; when it holds a connection, only once the server has seen it close (so the
  // next device of the player is not answered "in play elsewhere").
  void leave(std::unique_ptr<engine::Device>& d) {
    if (driver(*d).connectionState() == account::ConnectionState::connected) world.afterServerSawClose([&] { d.reset(); });
    d.reset();
  }

  static std::vector<platform::store::DesktopStore::LedgerEntry> ledger(engine::Device& d) {
    return platform::store::DesktopStore::of(d).readLedger();
  }

  // The stored receipt message of a genuine purchase, as the Purchaser keeps it.
  std::string storedMessage(const std::string& name, const std::string& storeId, int32_t rubies) {
    account::ServerRequestMessageIAP m;
    m.username = name;
    m.amountOfRubies = rubies;
    m.receipt = world.server.storeReceipt(storeId);
    return m.toJson();
  }
};

TEST_F(PurchaserTest, APackBoughtIsCreditedOnceOnTheServerAndOnTheDevice) {
  auto d = player("Rana1");
  open(*d);
  EXPECT_EQ(price(*d, "100diamonds"), "USD 9.99");
  auto log = std::make_unique<engine::LogCapture>(d->log());
  ASSERT_TRUE(buy(*d, "100diamonds"));
  ASSERT_TRUE(world.until([&] { return driver(*d).userInformation->ruby == 100; }, {d.get()}));
  EXPECT_FALSE(stored(*d)) << "the final answer drops the receipt";
  EXPECT_EQ(driver(*d).userInformation->rubySession, 0) << "the server counted the rubies itself";
  EXPECT_EQ(serverRubies("Rana1"), 100);
  // The store sold it under its own id and was told the receipt is kept.
  ASSERT_TRUE(world.until([&] { return !ledger(*d).empty() && ledger(*d).back().finished; }, {d.get()}));
  EXPECT_EQ(ledger(*d).back().storeId, "100diamonds1");
  EXPECT_TRUE(log->contains("100 rubies credited to Rana1"));
  log.reset();
  EXPECT_FALSE(loadingShown(*d));

  // Closing the window syncs; the sync neither loses nor doubles the rubies.
  ASSERT_TRUE(press(*d, "exitButton"));
  ASSERT_TRUE(world.until([&] { return state(*d) == Visibality::NotVisibal; }, {d.get()}));
  ASSERT_TRUE(world.until([&] { return driver(*d).currentRequest() == account::Request::None; }, {d.get()}));
  world.run(0.3, {d.get()});
  EXPECT_EQ(serverRubies("Rana1"), 100);
  EXPECT_EQ(driver(*d).userInformation->ruby, 100);
  leave(d);
}

TEST_F(PurchaserTest, TheAnswerDecidesWhatBecomesOfTheReceipt) {
  testsupport::HttpsServer endpoint(world.server.env().dir / "tls/server.crt", world.server.env().dir / "tls/server.key");
  auto reply = [](bool validated, const std::string& error, const std::string& name, int32_t rubies) {
    account::ServerRequestMessageIAP m;
    m.validated = validated;
    m.error = error;
    m.username = name;
    m.amountOfRubies = rubies;
    return m.toJson();
  };
  const struct {
    const char* what;
    std::string answer;
    int32_t rubiesAdded;
    bool kept;
    const char* closedWith;  ///< the game-server connection closes with this internal message
  } cases[] = {
      {"credited, with the server's own count", reply(true, "", "Omar1", 95), 95, false, nullptr},
      {"not credited", reply(false, "this receipt was credited before", "Omar1", 0), 0, false, nullptr},
      {"credited to another name", reply(true, "", "omar1", 100), 0, true,
       "receipt validation - an error has occured while adding the gem to DB"},
      {"an error on the server", reply(true, "the player is banned", "Omar1", 0), 0, true,
       "receipt validation - an error has occured while adding the gem to DB"},
      {"an unreadable answer", "<html>", 0, true,
       "receipt validation - received an exception while parsing string received from the server"},
  };
  world.server.connect().claim("Omar1");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    endpoint.setAnswer(c.answer);
    auto d = player("Omar1", {{"client.receipt_url", "https://127.0.0.1:" + std::to_string(endpoint.port()) + "/"}});
    const int32_t before = driver(*d).userInformation->ruby;
    auto log = std::make_unique<engine::LogCapture>(d->log());
    open(*d);
    ASSERT_TRUE(buy(*d, "100diamonds"));
    ASSERT_TRUE(world.until([&] { return !purchaser(*d).validatingReceipt && !ledger(*d).empty(); }, {d.get()}));
    world.run(0.2, {d.get()});
    EXPECT_EQ(driver(*d).userInformation ? driver(*d).userInformation->ruby - before : -1, c.rubiesAdded);
    EXPECT_EQ(stored(*d), c.kept);
    if (c.closedWith) EXPECT_TRUE(log->contains(c.closedWith));
    else EXPECT_TRUE(authenticated(*d));
    EXPECT_FALSE(purchaser(*d).iAmMakingAPurchase);
    // What was sent: the player, the pack's rubies and the store's receipt as it came.
    const auto sent = account::ServerRequestMessageIAP::fromJson(testsupport::HttpsServer::formValue(endpoint.lastBody(), "rec"));
    EXPECT_EQ(sent.reqID, 0);
    EXPECT_EQ(sent.username, "Omar1");
    EXPECT_EQ(sent.amountOfRubies, 100);
    EXPECT_FALSE(sent.validated);
    EXPECT_EQ(sent.receipt, ledger(*d).back().receipt);
    log.reset();
    leave(d);
  }
}

TEST_F(PurchaserTest, AReceiptStoredAtLoginIsCreditedThenAndOnlyOnce) {
  ASSERT_EQ(world.server.connect().claim("Lina1"), "1");
  const std::string message = storedMessage("Lina1", "250diamonds1", 250);
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start == 0 ? "the first login" : "the same receipt at another login");
    DeviceSetup setup;
    setup.storedUsername = "Lina1";
    auto d = world.device(setup);
    d->settings().setString("receipt", message);
    ASSERT_TRUE(world.until([&] { return authenticated(*d); }, {d.get()}));
    EXPECT_FALSE(stored(*d));
    EXPECT_EQ(driver(*d).userInformation->ruby, 250);
    EXPECT_TRUE(world.until([&] { return purchaser(*d).IsInitialized(); }, {d.get()})) << "the store is set up all the same";
    EXPECT_EQ(serverRubies("Lina1"), 250);
    leave(d);
  }
}

TEST_F(PurchaserTest, ALoginWaitsForItsReceiptUnlessItCanNeverBeValidated) {
  ASSERT_EQ(world.server.connect().claim("Zaid1"), "1");
  const std::string genuine = storedMessage("Zaid1", "30diamonds", 30);
  const std::string nobody = "https://127.0.0.1:" + std::to_string(testsupport::freeTcpPort()) + "/";
  const struct {
    const char* what;
    std::string receipt, url;
    bool authenticated, kept;
  } cases[] = {
      {"no receipt server", genuine, nobody, false, true},
      {"an empty receipt", "", nobody, true, false},
      {"a receipt that is no message", "receipt-1", nobody, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceSetup setup;
    setup.storedUsername = "Zaid1";
    setup.config = {{"client.receipt_url", c.url}};
    auto d = world.device(setup);
    d->settings().setString("receipt", c.receipt);
    ASSERT_TRUE(world.until([&] { return authenticated(*d) || popUps(*d).noConectivityPopUpVisible; }, {d.get()}));
    EXPECT_EQ(authenticated(*d), c.authenticated);
    EXPECT_EQ(popUps(*d).noConectivityPopUpVisible, !c.authenticated);
    EXPECT_EQ(stored(*d), c.kept);
    EXPECT_EQ(serverRubies("Zaid1"), 0);
    leave(d);
  }
}

TEST_F(PurchaserTest, TheTwoRubyCardShowsForSomeCurrenciesOnly) {
  const struct {
    const char* currency;
    const char* rate;
    bool twoRubyCard;
    const char* price100;
  } cases[] = {{"USD", "1", false, "USD 9.99"}, {"SAR", "3.75", true, "SAR 37.46"}, {"GBP", "0.8", true, "GBP 7.99"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.currency);
    auto d = player("Card1", {{"client.store_currency", c.currency}, {"client.store_usd_rate", c.rate}});
    EXPECT_EQ(purchaser(*d).diamondPackageEnabled, c.twoRubyCard);
    EXPECT_EQ(purchaser(*d).cardOf("2diamonds")->activeSelf(), c.twoRubyCard);
    EXPECT_FALSE(purchaser(*d).cardOf("15diamonds")->activeSelf()) << "a hidden card";
    EXPECT_TRUE(purchaser(*d).cardOf("2640diamonds")->activeSelf());
    EXPECT_EQ(price(*d, "100diamonds"), c.price100);
    leave(d);
  }
}

TEST_F(PurchaserTest, ADeclinedOrCancelledPurchaseChargesAndStoresNothing) {
  for (const char* answer : {"decline", "cancel"}) {
    SCOPED_TRACE(answer);
    auto d = player("Nope1", {{"client.store_answer", answer}});
    open(*d);
    {
      engine::LogCapture log(d->log());
      ASSERT_TRUE(buy(*d, "30diamonds"));
      ASSERT_TRUE(world.until([&] { return log.contains("the purchase of 30diamonds failed"); }, {d.get()}));
    }
    ASSERT_TRUE(world.until([&] { return !purchaser(*d).iAmMakingAPurchase && !loadingShown(*d); }, {d.get()}));
    EXPECT_FALSE(stored(*d));
    EXPECT_TRUE(ledger(*d).empty());
    EXPECT_EQ(driver(*d).userInformation->ruby, 0);
    leave(d);
  }
}

TEST_F(PurchaserTest, APurchaseTheAppDidNotLiveToKeepComesOverAgainAndIsCredited) {
  ASSERT_EQ(world.server.connect().claim("Lost1"), "1");
  const auto dataDir = world.newDataDir("lost");
  {
    // The store charged, and the app went before it kept the receipt.
    boost::asio::io_context io;
    platform::store::DesktopStore store(io, platform::store::DesktopStore::Options::fromConfig(world.config, dataDir),
                                        engine::makeLogger("store-before"));
    struct Nobody : platform::store::StoreListener {
      void initialized(std::vector<platform::store::Product>) override {}
      void initializeFailed(std::string) override {}
      void purchaseCompleted(platform::store::Purchase) override {}
      void purchaseFailed(std::string, platform::store::PurchaseFailure) override {}
    };
    store.initialize({{"560diamonds", "560diamonds"}}, std::make_shared<Nobody>());
    io.run();
    io.restart();
    store.purchase("560diamonds");
    io.run();
    ASSERT_EQ(store.readLedger().size(), 1u);
    ASSERT_FALSE(store.readLedger()[0].finished);
  }
  auto d = player("Lost1", {}, dataDir);
  ASSERT_TRUE(world.until([&] { return driver(*d).userInformation->ruby == 560; }, {d.get()}));
  EXPECT_EQ(serverRubies("Lost1"), 560);
  ASSERT_TRUE(world.until([&] { return ledger(*d).at(0).finished; }, {d.get()}));
  EXPECT_FALSE(stored(*d));
  leave(d);
}

TEST_F(PurchaserTest, TheWindowWaitsForTheGameServerAndFadesThePopUpsWhileItShows) {
  auto d = player("Wait1");
  popUps(*d).enableTutorialView();
  purchaser(*d).showGetMoreDiamondsGUIEvent();
  EXPECT_EQ(state(*d), Visibality::GoingToBeVisibal);
  EXPECT_TRUE(loadingShown(*d));
  EXPECT_TRUE(purchaser(*d).getMoreDiamondsCanvasTakesInput());
  ASSERT_TRUE(world.until([&] { return state(*d) == Visibality::visibal && !loadingShown(*d); }, {d.get()}));
  world.run(0.3, {d.get()});
  EXPECT_EQ(popUps(*d).tutorialViewCanvasGroup->alpha, 0) << "every pop-up fades out under the store";
  EXPECT_EQ(purchaser(*d).coinText->text, std::to_string(driver(*d).userInformation->coin));
  // A second open while it shows does nothing; closing asks for a sync.
  purchaser(*d).showGetMoreDiamondsGUIEvent();
  EXPECT_EQ(state(*d), Visibality::visibal);
  purchaser(*d).exitGetMoreDiamondsGUIEvent();
  EXPECT_EQ(state(*d), Visibality::GoingToBeNotVisible);
  EXPECT_EQ(driver(*d).currentRequest(), account::Request::syncPlayerDataGet);
  ASSERT_TRUE(world.until([&] { return state(*d) == Visibality::NotVisibal; }, {d.get()}));
  EXPECT_FALSE(loadingShown(*d));
  world.run(0.3, {d.get()});
  EXPECT_GT(popUps(*d).tutorialViewCanvasGroup->alpha, 0) << "the tutorial's flag is still set";
  leave(d);
}

TEST_F(PurchaserTest, SentToTheBackgroundInTheTownTheGameLeavesForTheMenuUnlessTheStoreAskedForIt) {
  auto d = player("Away1");
  screens::LandingSceneHolder::GameObjectInstance(*d)->setActive(false);
  screens::CrossRoadsSceneHolder::GameObjectInstance(*d)->setActive(true);
  // The town's own way back is replaced by one that counts.
  struct CountingExit : screens::TownExit {
    int asFailure = 0;
    void moveToLandingScene(bool byPlayer) override { asFailure += byPlayer ? 0 : 1; }
  };
  auto exit = std::make_shared<CountingExit>();
  screens::TownExit::install(*d, exit);
  int& leftAsFailure = exit->asFailure;
  purchaser(*d).iAmMakingAPurchase = true;  // the store's own window is up
  d->setPaused(true);
  EXPECT_EQ(leftAsFailure, 0);
  purchaser(*d).iAmMakingAPurchase = false;
  d->setPaused(true);  // paused again (a resume out of a room goes back to the menu by itself)
  EXPECT_EQ(leftAsFailure, 1);
}

}  // namespace
