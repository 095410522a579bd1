/*
 * Plays the part of a mobile store on the desktop: it prices products from a built-in list,
 * answers purchases as the configuration says and records charges in a JSON ledger. Requests are
 * posted to the io_context and run there, with the mutex guarding the shared state and the ledger
 * file. A purchase is signed, written as unfinished and only then reported; finishTransaction
 * closes it, and until then it is handed over again at each set-up, refresh or restore. Purchases
 * need a successful initialize first. Listeners are called with the mutex released, so they may
 * call back into the store.
 */
#include "platform/store/DesktopStore.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include <boost/asio/post.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <openssl/rand.h>
#include <spdlog/spdlog.h>

#include "engine/base/Config.h"
#include "engine/base/DurableFile.h"
#include "engine/base/Hex.h"
#include "engine/core/Device.h"
#include "platform/crypto/CryptoError.h"
#include "protocol/platform/StoreReceipt.h"

namespace platform::store {

namespace {

// What the desktop store charges for each product it sells (US dollars).
const std::map<std::string_view, double>& priceList() {
  // Built once, on first use. The keys are views of string literals, so they stay valid for the
  // whole run.
  static const std::map<std::string_view, double> prices{
      {"1diamond", 0.29},       {"2diamonds", 0.49},      {"15diamonds", 1.99},    {"30diamonds", 2.99},
      {"50diamonds", 4.99},     {"100diamonds1", 9.99},   {"125diamonds", 11.99},  {"250diamonds1", 19.99},
      {"280diamonds", 24.99},   {"560diamonds", 44.99},   {"610diamonds", 49.99},  {"1220diamonds", 89.99},
      {"1320diamonds", 99.99},  {"2640diamonds", 179.99},
  };
  return prices;
}

// Wall-clock milliseconds since the Unix epoch; this time goes into both the ledger entry and the
// signed receipt.
int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// "DS-" and 16 random bytes in hex. finishTransaction finds an entry by this id alone, so ids must
// not repeat across runs; random bytes ensure that without a stored counter.
std::string newOrderId() {
  uint8_t bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes for an order id");
  return "DS-" + engine::hexEncode(bytes, sizeof bytes);
}

}  // namespace

DesktopStore::Options DesktopStore::Options::fromConfig(const engine::Config& config, const std::filesystem::path& dataDir) {
  Options o;
  const std::string road = config.string("client.gameservices_road", "android");
  // An explicit client.store wins; otherwise the road decides. With road "ios" and no client.store
  // the kind is AppStore, with any other road GooglePlay.
  const std::string kind = config.string("client.store", road == "ios" ? "appstore" : "googleplay");
  if (kind == "googleplay") o.kind = StoreKind::GooglePlay;
  else if (kind == "appstore") o.kind = StoreKind::AppStore;
  else throw engine::ConfigError("client.store is \"" + kind + "\"; say \"googleplay\" or \"appstore\"");
  o.ledger = dataDir / "store" / "ledger.json";
  o.signingKey = config.path("keys.receipt_private_key");
  o.app = config.string("client.bundle_id", o.app);
  o.currency = config.string("client.store_currency", o.currency);
  if (o.currency.size() != 3) throw engine::ConfigError("client.store_currency must be a three-letter ISO code such as USD");
  o.usdRate = config.number("client.store_usd_rate", o.usdRate);
  // Written as !(rate > 0) so that NaN, for which every comparison is false, is refused along with
  // zero and negative rates; isfinite then rules out infinity.
  if (!(o.usdRate > 0) || !std::isfinite(o.usdRate)) throw engine::ConfigError("client.store_usd_rate must be a positive number");
  const std::string answer = config.string("client.store_answer", "approve");
  if (answer == "approve") o.answer = Answer::Approve;
  else if (answer == "decline") o.answer = Answer::Decline;
  else if (answer == "cancel") o.answer = Answer::Cancel;
  else throw engine::ConfigError("client.store_answer is \"" + answer + "\"; say \"approve\", \"decline\" or \"cancel\"");
  return o;
}

DesktopStore::DesktopStore(boost::asio::io_context& io, Options options, std::shared_ptr<spdlog::logger> log)
    : io_(io), options_(std::move(options)), log_(std::move(log)) {}

// One store per device, made on the first call from the configuration of that moment; later
// changes to it are not picked up. If the options throw, the holder stays empty and the next call
// tries again.
DesktopStore& DesktopStore::of(engine::Device& device) {
  struct Holder {
    std::unique_ptr<DesktopStore> store;
  };
  auto& holder = device.global<Holder>();
  if (!holder.store)
    holder.store = std::make_unique<DesktopStore>(device.io(), Options::fromConfig(device.config(), device.dataDir()),
                                                  device.logger());
  return *holder.store;
}

// No value means the product is not sold here; initialize then leaves it unavailable to purchase.
std::optional<double> DesktopStore::usdPrice(std::string_view storeId) {
  auto it = priceList().find(storeId);
  if (it == priceList().end()) return std::nullopt;
  return it->second;
}

bool DesktopStore::isInitialized() const {
  std::lock_guard lock(mutex_);
  return initialized_;
}

// --- the ledger ---

std::vector<DesktopStore::LedgerEntry> DesktopStore::readLedger() const {
  // Takes no lock itself: callers hold the mutex, so that a read and the write that follows it
  // form one step.
  std::vector<LedgerEntry> entries;
  std::ifstream in(options_.ledger, std::ios::binary);
  if (!in) return entries;  // nothing charged yet
  std::ostringstream text;
  text << in.rdbuf();
  // A missing field or a wrong type throws as well, so one bad entry fails the whole read.
  // Skipping it would lose it for good, since the next write replaces the file with the entries
  // that were read.
  try {
    const auto j = nlohmann::json::parse(text.str());
    for (const auto& e : j.at("transactions"))
      entries.push_back({e.at("transactionId"), e.at("productId"), e.at("storeId"), e.at("currency"), e.at("price"),
                         e.at("time"), e.at("receipt"), e.at("finished")});
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error("the store's ledger " + options_.ledger.string() + " does not read: " + e.what());
  }
  return entries;
}

// Replaces the whole ledger, so pass every entry and not just the changed ones. The field names
// must match those in readLedger. False means the write failed, and callers then report no
// success.
bool DesktopStore::writeLedger(const std::vector<LedgerEntry>& entries) const {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& e : entries)
    list.push_back({{"transactionId", e.transactionId}, {"productId", e.productId}, {"storeId", e.storeId},
                    {"currency", e.currency}, {"price", e.price}, {"time", e.time}, {"receipt", e.receipt},
                    {"finished", e.finished}});
  return engine::writeFileDurably(options_.ledger, nlohmann::json{{"transactions", list}}.dump(1));
}

// --- set-up ---

void DesktopStore::initialize(std::vector<ProductDefinition> definitions, std::shared_ptr<StoreListener> listener) {
  // The handler keeps a plain this, so the store must outlive the work posted to the io_context.
  boost::asio::post(io_, [this, definitions = std::move(definitions), listener = std::move(listener)] {
    std::unique_lock lock(mutex_);
    // Stored before the outcome is known: after a failed set-up, purchase can still tell this
    // listener that purchasing is unavailable.
    listener_ = listener;
    initialized_ = false;
    std::string failure;
    try {
      if (options_.signingKey.empty()) throw std::runtime_error("no receipt signing key is configured (keys.receipt_private_key)");
      key_ = platform::SigningKey::fromPemFile(options_.signingKey);
      // Read only as a check: a ledger that does not parse fails the set-up here instead of the
      // first purchase. A missing file passes as empty.
      readLedger();
    } catch (const std::exception& e) {
      failure = e.what();
    }
    products_.clear();
    const double rate = options_.usdRate;
    for (const auto& d : definitions) {
      Product p{d.id, d.storeId};
      if (const auto usd = usdPrice(d.storeId)) {
        p.availableToPurchase = true;
        p.isoCurrencyCode = options_.currency;
        // Rounded to whole cents after conversion: 1.99 dollars at a rate of 0.92 gives 1.8308, so
        // the price becomes 1.83.
        p.localizedPrice = std::round(*usd * rate * 100) / 100;
      }
      products_.push_back(p);
    }
    // An empty list of definitions ends here too, because none_of is true for an empty range.
    if (failure.empty() && std::none_of(products_.begin(), products_.end(), [](const Product& p) { return p.availableToPurchase; }))
      failure = "none of the products is sold here";
    if (!failure.empty()) {
      lock.unlock();
      log_->error("Store ({}): set-up failed: {}", toString(options_.kind), failure);
      listener->initializeFailed(failure);
      return;
    }
    initialized_ = true;
    // Copied under the lock, because the listener gets its own list while purchase goes on using
    // products_.
    auto products = products_;
    lock.unlock();
    log_->info("Store ({}): set up with {} products in {}", toString(options_.kind), products.size(), options_.currency);
    listener->initialized(std::move(products));
    // Comes after initialized, so the listener knows its products before purchases from an earlier
    // run arrive.
    handOverUnfinished(listener);
  });
}

// Call without holding the mutex, which is taken here for the read. A purchase comes again, with
// the same transaction id and receipt, on each call until it is finished, so the listener must
// cope with repeats.
void DesktopStore::handOverUnfinished(const std::shared_ptr<StoreListener>& listener) {
  std::vector<LedgerEntry> unfinished;
  try {
    std::lock_guard lock(mutex_);
    for (auto& e : readLedger())
      if (!e.finished) unfinished.push_back(std::move(e));
  } catch (const std::exception& e) {
    log_->error("Store: {}", e.what());
  }
  for (auto& e : unfinished) {
    log_->info("Store: purchase {} of {} was never reported finished; handing it over again", e.transactionId, e.productId);
    listener->purchaseCompleted({e.productId, e.storeId, e.transactionId, e.receipt});
  }
}

// --- buying ---

void DesktopStore::purchase(const std::string& productId) {
  boost::asio::post(io_, [this, productId] {
    std::unique_lock lock(mutex_);
    auto listener = listener_;
    if (!listener) return;
    // Releases the lock before calling the listener, so it may be used once per request and only
    // while the lock is held; each use returns straight away.
    auto fail = [&](PurchaseFailure why) {
      lock.unlock();
      log_->info("Store: the purchase of {} failed: {}", productId, toString(why));
      listener->purchaseFailed(productId, why);
    };
    if (!initialized_) return fail(PurchaseFailure::PurchasingUnavailable);
    auto product = std::find_if(products_.begin(), products_.end(), [&](const Product& p) { return p.id == productId; });
    if (product == products_.end() || !product->availableToPurchase) return fail(PurchaseFailure::ProductUnavailable);
    std::vector<LedgerEntry> entries;
    try {
      entries = readLedger();
    } catch (const std::exception& e) {
      log_->error("Store: {}", e.what());
      return fail(PurchaseFailure::PurchasingUnavailable);
    }
    // A consumable is sold again only once its last purchase was reported finished.
    if (std::any_of(entries.begin(), entries.end(), [&](const LedgerEntry& e) { return !e.finished && e.productId == productId; }))
      return fail(PurchaseFailure::ExistingPurchasePending);
    // The configured refusals come after the other checks and before the charge, so they leave no
    // trace in the ledger.
    if (options_.answer == Answer::Decline) return fail(PurchaseFailure::PaymentDeclined);
    if (options_.answer == Answer::Cancel) return fail(PurchaseFailure::UserCancelled);

    LedgerEntry charge{newOrderId(), product->id, product->storeId, product->isoCurrencyCode, product->localizedPrice, nowMs()};
    // Signed only once the id, store id and time are set, since the receipt covers them. key_ is
    // set here because initialized_ becomes true only after the key was loaded.
    charge.receipt = protocol::signReceipt({charge.transactionId, charge.storeId, options_.app, charge.time}, *key_);
    entries.push_back(charge);
    // Written before the listener hears of it: if the program ends in between, the entry is still
    // there unfinished and the next set-up hands it over.
    if (!writeLedger(entries)) {
      log_->error("Store: the ledger {} cannot be written; nothing was charged", options_.ledger.string());
      return fail(PurchaseFailure::PurchasingUnavailable);
    }
    lock.unlock();
    log_->info("Store: charged {} {:.2f} for {} (transaction {})", charge.currency, charge.price, charge.storeId,
               charge.transactionId);
    listener->purchaseCompleted({charge.productId, charge.storeId, charge.transactionId, charge.receipt});
  });
}

void DesktopStore::finishTransaction(const std::string& transactionId) {
  boost::asio::post(io_, [this, transactionId] {
    std::lock_guard lock(mutex_);
    try {
      auto entries = readLedger();
      bool found = false;
      // Only an unfinished entry counts as found, so an unknown id or a second call for the same
      // one leaves the file untouched.
      for (auto& e : entries)
        if (e.transactionId == transactionId && !e.finished) found = e.finished = true;
      if (!found) return;
      if (writeLedger(entries)) log_->info("Store: transaction {} finished", transactionId);
      else log_->error("Store: the ledger cannot be written; transaction {} stays unfinished", transactionId);
    } catch (const std::exception& e) {
      log_->error("Store: {}", e.what());
    }
  });
}

void DesktopStore::refreshPurchases() {
  boost::asio::post(io_, [this] {
    std::shared_ptr<StoreListener> listener;
    {
      std::lock_guard lock(mutex_);
      if (!initialized_) return;
      listener = listener_;
    }
    handOverUnfinished(listener);
  });
}

void DesktopStore::restoreTransactions(std::function<void(bool ok, std::string message)> done) {
  boost::asio::post(io_, [this, done = std::move(done)] {
    if (options_.kind != StoreKind::AppStore) return done(false, "only the App Store restores transactions");
    std::shared_ptr<StoreListener> listener;
    {
      std::lock_guard lock(mutex_);
      listener = listener_;
    }
    // isInitialized takes the mutex itself, so the block above must have released it by now.
    if (!listener || !isInitialized()) return done(false, "the store is not set up");
    // Consumables once finished are gone for good; what is left to restore is what was never finished.
    handOverUnfinished(listener);
    done(true, "restored");
  });
}

}  // namespace platform::store
