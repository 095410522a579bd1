/*
 * Gives store kinds and purchase failures fixed texts, as string literals the caller must not
 * free.
 */
#include "platform/store/Store.h"

namespace platform::store {

const char* toString(StoreKind kind) { return kind == StoreKind::GooglePlay ? "Google Play" : "App Store"; }

const char* toString(PurchaseFailure failure) {
  switch (failure) {
    case PurchaseFailure::UserCancelled: return "UserCancelled";
    case PurchaseFailure::PaymentDeclined: return "PaymentDeclined";
    case PurchaseFailure::ProductUnavailable: return "ProductUnavailable";
    case PurchaseFailure::PurchasingUnavailable: return "PurchasingUnavailable";
    case PurchaseFailure::ExistingPurchasePending: return "ExistingPurchasePending";
  }
  // Reached only by a value outside the five cases, such as a cast integer.
  return "?";
}

}  // namespace platform::store
