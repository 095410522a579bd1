// The desktop store on its own: what the buyer does in its window, one unfinished purchase of a
// product at a time, charges that survive the app (and are handed over again until finished),
// receipts the store's public key checks, and a ledger that does not read stops the set-up.
#include "platform/store/DesktopStore.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "engine/base/Log.h"
#include "platform/crypto/Signature.h"
#include "protocol/platform/StoreReceipt.h"
#include "support/TestSupport.h"

namespace {

using platform::store::DesktopStore;
using platform::store::PurchaseFailure;

// What the store told the game, in order.
struct Heard : platform::store::StoreListener {
  std::vector<platform::store::Product> products;
  std::string setUpFailure;
  std::vector<platform::store::Purchase> completed;
  std::vector<PurchaseFailure> failed;
  void initialized(std::vector<platform::store::Product> p) override { products = std::move(p); }
  void initializeFailed(std::string reason) override { setUpFailure = std::move(reason); }
  void purchaseCompleted(platform::store::Purchase p) override { completed.push_back(std::move(p)); }
  void purchaseFailed(std::string, PurchaseFailure f) override { failed.push_back(f); }
};

class DesktopStoreTest : public ::testing::Test {
 protected:
  DesktopStoreTest() {
    testsupport::writeFile(dir / "store.key", key.privatePem());
  }

  // A store of this phone (its ledger in dir), set up with two packs; every call has run when
  // this returns.
  struct Phone {
    boost::asio::io_context io;
    DesktopStore store;
    std::shared_ptr<Heard> heard = std::make_shared<Heard>();
    Phone(const testsupport::TempDir& dir, DesktopStore::Answer answer)
        : store(io, DesktopStore::Options{platform::store::StoreKind::GooglePlay, dir / "store/ledger.json", dir / "store.key",
                                          "com.brakora.game", "USD", 1, answer},
                engine::makeLogger("store-test")) {
      store.initialize({{"100diamonds", "100diamonds1"}, {"30diamonds", "30diamonds"}, {"nothing", "not-sold"}}, heard);
      drain();
    }
    void drain() {
      io.restart();
      io.run();
    }
    void buy(const std::string& id) {
      store.purchase(id);
      drain();
    }
  };

  testsupport::TempDir dir{"brakora-store"};
  const platform::SigningKey key = platform::SigningKey::generate();
};

TEST_F(DesktopStoreTest, WhatTheBuyerDoesDecidesTheOutcomeAndOnlyApprovalCharges) {
  const struct {
    DesktopStore::Answer answer;
    std::optional<PurchaseFailure> failure;
  } cases[] = {{DesktopStore::Answer::Approve, std::nullopt},
               {DesktopStore::Answer::Decline, PurchaseFailure::PaymentDeclined},
               {DesktopStore::Answer::Cancel, PurchaseFailure::UserCancelled}};
  for (const auto& c : cases) {
    testsupport::TempDir phoneDir{"brakora-store-phone"};
    testsupport::writeFile(phoneDir / "store.key", key.privatePem());
    Phone p(phoneDir, c.answer);
    ASSERT_EQ(p.heard->products.size(), 3u);
    EXPECT_EQ(p.heard->products[0].localizedPrice, 9.99);
    EXPECT_FALSE(p.heard->products[2].availableToPurchase) << "a product the store does not sell";
    p.buy("100diamonds");
    EXPECT_EQ(p.heard->completed.size(), c.failure ? 0u : 1u);
    EXPECT_EQ(p.store.readLedger().size(), c.failure ? 0u : 1u);
    if (c.failure) {
      ASSERT_EQ(p.heard->failed.size(), 1u);
      EXPECT_EQ(p.heard->failed[0], *c.failure);
    }
  }
}

TEST_F(DesktopStoreTest, AChargeOutlivesTheAppUntilTheGameReportsItFinished) {
  std::string receipt;
  {
    Phone p(dir, DesktopStore::Answer::Approve);
    p.buy("100diamonds");
    ASSERT_EQ(p.heard->completed.size(), 1u);
    receipt = p.heard->completed[0].receipt;
    // The same pack again before the first is finished: refused, nothing charged.
    p.buy("100diamonds");
    ASSERT_EQ(p.heard->failed.size(), 1u);
    EXPECT_EQ(p.heard->failed[0], PurchaseFailure::ExistingPurchasePending);
    EXPECT_EQ(p.store.readLedger().size(), 1u);
    p.buy("nothing");
    EXPECT_EQ(p.heard->failed.back(), PurchaseFailure::ProductUnavailable);
  }
  // The receipt is the store's: its public key alone checks it, for the store's product id.
  const auto check = protocol::verifyReceipt(receipt, platform::VerifyingKey::fromPem(key.publicPem()));
  ASSERT_TRUE(check.order);
  EXPECT_EQ(check.order->productId, "100diamonds1");
  EXPECT_EQ(check.order->app, "com.brakora.game");
  {
    // The app went before it reported the purchase finished: the next set-up hands it over again.
    Phone p(dir, DesktopStore::Answer::Approve);
    ASSERT_EQ(p.heard->completed.size(), 1u);
    EXPECT_EQ(p.heard->completed[0].receipt, receipt);
    p.store.finishTransaction(p.heard->completed[0].transactionId);
    p.drain();
  }
  Phone p(dir, DesktopStore::Answer::Approve);
  EXPECT_TRUE(p.heard->completed.empty()) << "finished for good";
  EXPECT_TRUE(p.store.readLedger().at(0).finished);
  p.buy("100diamonds");
  EXPECT_EQ(p.heard->completed.size(), 1u) << "sold again once the last one is finished";
}

TEST_F(DesktopStoreTest, ALedgerThatDoesNotReadOrAMissingKeyStopsTheSetUpSayingWhy) {
  testsupport::writeFile(dir / "store/ledger.json", "{\"transactions\": [{\"transactionId\": 1}]}");
  Phone broken(dir, DesktopStore::Answer::Approve);
  EXPECT_NE(broken.heard->setUpFailure.find("does not read"), std::string::npos) << broken.heard->setUpFailure;
  EXPECT_FALSE(broken.store.isInitialized());
  broken.buy("100diamonds");
  ASSERT_EQ(broken.heard->failed.size(), 1u);
  EXPECT_EQ(broken.heard->failed[0], PurchaseFailure::PurchasingUnavailable);
  EXPECT_EQ(testsupport::readFile(dir / "store/ledger.json"), "{\"transactions\": [{\"transactionId\": 1}]}")
      << "the ledger is left as it was, to be looked at";

  std::filesystem::remove(dir / "store.key");
  std::filesystem::remove(dir / "store/ledger.json");
  Phone keyless(dir, DesktopStore::Answer::Approve);
  EXPECT_NE(keyless.heard->setUpFailure.find("store.key"), std::string::npos) << keyless.heard->setUpFailure;
}

}  // namespace
