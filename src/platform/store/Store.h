#pragma once
// The phone platform's in-app purchase service as the game uses it. The game sets the store up
// once with its consumable products (each with its id in this store); the store answers with
// each product's currency and price. A purchase ends completed, with the store's receipt, or
// failed with a reason. The game reports a completed purchase as finished once it has put the
// receipt somewhere safe; a purchase never reported finished is handed over again after the next
// set-up, so a purchase the app did not live to keep is not lost. On the App Store earlier
// transactions can be restored.
//
// Every listener call runs on one of the device's pool threads, as a phone store's own callbacks
// do on its threads: game code hands them to its main-thread queue.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::store {

// Which store the phone has, which decides the store-side product ids.
enum class StoreKind { GooglePlay, AppStore };
const char* toString(StoreKind kind);

struct ProductDefinition {
  std::string id;       ///< the game's own (generic) id
  std::string storeId;  ///< its id in this store
};

struct Product {
  std::string id;
  std::string storeId;
  bool availableToPurchase = false;
  std::string isoCurrencyCode;  ///< "USD", "SAR", ...
  double localizedPrice = 0;    ///< in units of that currency
};

struct Purchase {
  std::string productId;      ///< the generic id
  std::string storeId;
  std::string transactionId;  ///< what finishTransaction takes
  std::string receipt;        ///< the store's receipt text, to be checked by the game's server
};

enum class PurchaseFailure { UserCancelled, PaymentDeclined, ProductUnavailable, PurchasingUnavailable, ExistingPurchasePending };
const char* toString(PurchaseFailure failure);

class StoreListener {
 public:
  virtual ~StoreListener() = default;
  virtual void initialized(std::vector<Product> products) = 0;
  virtual void initializeFailed(std::string reason) = 0;
  virtual void purchaseCompleted(Purchase purchase) = 0;
  virtual void purchaseFailed(std::string productId, PurchaseFailure failure) = 0;
};

class Store {
 public:
  virtual ~Store() = default;
  virtual StoreKind kind() const = 0;
  // Sets the store up with the products; the listener hears the outcome, then every purchase
  // not yet reported finished. A second call replaces the listener and sets up again.
  virtual void initialize(std::vector<ProductDefinition> products, std::shared_ptr<StoreListener> listener) = 0;
  virtual bool isInitialized() const = 0;
  // Starts a purchase of a product given at set-up (by its generic id); the listener hears how it ends.
  virtual void purchase(const std::string& productId) = 0;
  // The game has kept the purchase's receipt: the store forgets the transaction.
  virtual void finishTransaction(const std::string& transactionId) = 0;
  // Hands over again every purchase not yet reported finished, as after the set-up.
  virtual void refreshPurchases() = 0;
  // App Store only: hands over again the purchases the store knows of; `done` says whether it
  // could. On Google Play it answers false at once.
  virtual void restoreTransactions(std::function<void(bool ok, std::string message)> done) = 0;
};

}  // namespace platform::store
