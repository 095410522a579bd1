#pragma once
// Rubies for real money: the ruby store window and the phone store behind it. Purchaser sets the
// store up with the fourteen ruby packs (consumables, each with its id in the phone's store),
// shows their prices on the window's pack cards, starts a purchase when a card's button is
// pressed, and sends the receipt of a completed purchase to the account server's validation
// endpoint, which credits the rubies itself; the rubies count here only after its positive
// answer. The receipt waits in the stored setting "receipt" until the server has given a final
// answer, so a purchase cut short by a lost connection or a closed app is sent again at the next
// login (UserInformationManager::checkUnvalidatedReceipt). One per device; a second copy
// destroys its own object.
//
// The screens, the account driver and the town reach its window through screens::StoreWindow,
// which it installs (its state; opening it from the room manager's ruby counter and the coin
// exchange); the account driver's receipt check of the login and its closing of the window go
// through account::ShopLink (shop::ShopAccountLink).
//
// Every failure on the way leaves the receipt stored: on a first attempt the game-server
// connection is closed (which logs in again and sends the receipt once more); at login the
// no-connectivity notice shows.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "platform/store/Store.h"
#include "protocol/account/RubyPacks.h"
#include "screens/StoreWindow.h"

namespace engine {
class CanvasGroup;
class Device;
class GameObject;
class Text;
class WebRequest;
}  // namespace engine

namespace shop {

class Purchaser : public engine::Component, public screens::StoreWindow {
  ENGINE_COMPONENT(Purchaser)
 public:
  static constexpr float kInitialisationDelaySeconds = 1;
  static constexpr float kValidationTimeoutSeconds = 10;
  static constexpr float kWindowWaitSeconds = 15;  ///< the window's steps wait this long at most for the game server
  static constexpr size_t kPacks = account::kRubyPacks.size();
  // Prices in these currencies show the 2-ruby card.
  static constexpr std::array<std::string_view, 23> kTwoRubyCardCurrencies{
      "SAR", "EUR", "BRL", "CLP", "COP", "EGP", "HUF", "INR", "IDR", "JPY", "MYR", "MXN",
      "NGN", "PEN", "PHP", "PLN", "RUB", "ZAR", "THB", "TRY", "UAH", "GBP", "VND"};
  // The packs whose cards are switched off when the window is made (by generic id).
  static constexpr std::array<std::string_view, 7> kHiddenCards{"1diamond",    "15diamonds",  "50diamonds",  "125diamonds",
                                                                "280diamonds", "610diamonds", "1320diamonds"};

  // Process-wide, one set per device.
  struct Shared {
    platform::store::Store* m_StoreController = nullptr;  ///< the store, once set up
    // The store's platform extras (restoring on the App Store), once set up; the same object here.
    platform::store::Store* m_StoreExtensionProvider = nullptr;
    screens::PurchaserVisibality currentPurchaserVisibalityState = screens::PurchaserVisibality::NotVisibal;
  };
  static Shared& shared(engine::Device& device);
  static Purchaser* instance(engine::Device& device);

  bool validatingReceipt = false;   ///< a validation request is in flight
  bool iAmMakingAPurchase = false;  ///< the store's own window may have sent the app to the background
  float timer = 0;                  ///< seconds the current window step has waited for the game server
  bool diamondPackageEnabled = false;

  // Scene references: the window, its balance texts, one card and price text per pack (in the
  // order of account::kRubyPacks: diamond1PackageCard / price1diamond ...), the restore button.
  engine::Ref<engine::CanvasGroup> getMoreDiamondsCanvas;
  engine::Ref<engine::Text> coinText, rubyText;
  std::array<engine::Ref<engine::GameObject>, kPacks> packageCards;
  std::array<engine::Ref<engine::Text>, kPacks> priceTexts;
  engine::Ref<engine::GameObject> restorePurchasesButton;
  // The store: the device's desktop store unless a test puts another.
  platform::store::Store* store = nullptr;

  void awake() override;
  void onDestroy() override;
  void fixedUpdate() override;
  void onApplicationPause(bool pause) override;

  // Set-up of the store (once; a failure is tried again at the next login).
  void initPurchaser();
  bool IsInitialized() const;

  // The window.
  screens::PurchaserVisibality currentPurchaserVisibalityState() const override;
  void showGetMoreDiamondsGUIEvent() override;
  void exitGetMoreDiamondsGUIEvent();
  bool getMoreDiamondsCanvasTakesInput() const;

  // Buying, bound to the cards' buttons (a generic pack id) and the restore button.
  void BuyConsumable(const std::string& ChosenPackage);
  void BuyProductID(const std::string& productId);
  void RestorePurchases();

  // What the store reports, on the main thread.
  void OnInitialized(const std::vector<platform::store::Product>& products);
  void OnInitializeFailed(const std::string& error);
  void ProcessPurchase(const platform::store::Purchase& args);
  void OnPurchaseFailed(const std::string& product, platform::store::PurchaseFailure failureReason);

  // Sends a stored or new receipt message; revalidatingAReceipt is true at login.
  void validateReceipt(const std::string& receiptString, bool revalidatingAReceipt);

  // The card of a pack (its generic id); null when there is none.
  engine::GameObject* cardOf(std::string_view packId) const;

 private:
  class StoreEvents;
  engine::Routine initialisation();
  engine::Routine validationRequest(std::string receiptString, bool revalidatingAReceipt);
  void timedOut(bool revalidatingAReceipt);
  void noFinalAnswer(bool revalidatingAReceipt, const char* internalMsg);
  void finishAuthentication(bool revalidatingAReceipt);
  void deleteStoredReceipt();
  std::string userName() const;
  void layOutCards();
  void writeTotals();
  void stepWindow();

  void stopValidation();

  bool initialising_ = false;
  std::vector<engine::RoutineHandle> validation_;  ///< the validation request and its time-out
  bool purchaseDeferred_ = false;  ///< a purchase was left with the store while another receipt waits
  std::shared_ptr<StoreEvents> events_;
};

}  // namespace shop
