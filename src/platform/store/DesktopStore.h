#pragma once
// The store of a desktop, standing in for a phone's. It sells the products it is set up with at
// the prices of its own price list (US dollars, shown in client.store_currency at
// client.store_usd_rate units per dollar), "charges" by writing the charge into its ledger, and
// hands back a receipt signed with the store's private key (keys.receipt_private_key), which
// brakora-account checks with the public half.
//
// The ledger (<data folder>/store/ledger.json, one per device as a phone's store app keeps its
// own) holds every charge and whether the game reported it finished; it is written durably
// before the purchase is reported, so a charge is never lost, and a purchase not reported
// finished is handed over again after the next set-up.
//
// What the buyer does in the store's own window is client.store_answer: "approve" (default),
// "decline" (the payment is refused) or "cancel". Which store's product ids it takes is
// client.store ("googleplay" or "appstore"; by default the App Store on the iOS road).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "platform/crypto/Signature.h"
#include "platform/store/Store.h"

namespace engine {
class Config;
class Device;
}  // namespace engine
namespace spdlog {
class logger;
}

namespace platform::store {

class DesktopStore : public Store {
 public:
  enum class Answer { Approve, Decline, Cancel };

  struct Options {
    StoreKind kind = StoreKind::GooglePlay;
    std::filesystem::path ledger;          ///< the ledger file
    std::filesystem::path signingKey;      ///< the store's private key (PEM)
    std::string app = "com.brakora.game";  ///< the application receipts name (client.bundle_id)
    std::string currency = "USD";          ///< ISO code of the prices shown
    double usdRate = 1;                    ///< units of `currency` a US dollar buys
    Answer answer = Answer::Approve;
    // Throws engine::ConfigError naming a setting that is wrong.
    static Options fromConfig(const engine::Config& config, const std::filesystem::path& dataDir);
  };

  struct LedgerEntry {
    std::string transactionId;
    std::string productId;  ///< generic
    std::string storeId;
    std::string currency;
    double price = 0;       ///< what was charged, in `currency`
    int64_t time = 0;       ///< ms since 1970
    std::string receipt;
    bool finished = false;
  };

  DesktopStore(boost::asio::io_context& io, Options options, std::shared_ptr<spdlog::logger> log);

  // The device's store, made from its configuration on first use.
  static DesktopStore& of(engine::Device& device);

  // The price list: US dollars by store product id; nothing for a product this store does not sell.
  static std::optional<double> usdPrice(std::string_view storeId);

  StoreKind kind() const override { return options_.kind; }
  void initialize(std::vector<ProductDefinition> products, std::shared_ptr<StoreListener> listener) override;
  bool isInitialized() const override;
  void purchase(const std::string& productId) override;
  void finishTransaction(const std::string& transactionId) override;
  void refreshPurchases() override;
  void restoreTransactions(std::function<void(bool ok, std::string message)> done) override;

  // The ledger as it is on disk; throws std::runtime_error when it does not read.
  std::vector<LedgerEntry> readLedger() const;
  const Options& options() const { return options_; }

 private:
  bool writeLedger(const std::vector<LedgerEntry>& entries) const;
  void handOverUnfinished(const std::shared_ptr<StoreListener>& listener);

  boost::asio::io_context& io_;
  Options options_;
  std::shared_ptr<spdlog::logger> log_;
  mutable std::mutex mutex_;  ///< everything below, and the ledger file
  std::shared_ptr<StoreListener> listener_;
  std::vector<Product> products_;
  std::optional<platform::SigningKey> key_;
  bool initialized_ = false;
};

}  // namespace platform::store
