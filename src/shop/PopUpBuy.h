#pragma once
// The buy confirmation pop-up (on the scene object "Pop up maneger"): every coin payment of the
// town goes through it. It shows what is paid for and the price, takes the coins (the record's
// coin and coinSession together), carries the purchase out and forces an account sync, with the
// loading screen up until the game-server client is idle again (15 s at most). With too few
// coins it offers to exchange exactly enough rubies (100 coins a ruby); with too few rubies its
// exchange opens the ruby store. The same object asks the car-lock question of a driver who gets
// out of an owned car.
//
//   | kind           | price                 | once paid                              |
//   | FillTank       | fillTankPrice 15      | the tank is filled (GasTank)           |
//   | ExpressFill    | expressFillPrice 100  | the same, anywhere                     |
//   | BuyCharClothes | the product's price   | TarvexProductsManager::buy             |
//   | BuyCarProducts | the product's price   | the same                               |
//   | KickPlayer     | KickPrice 10000       | the player list kicks (KickTargets)    |
//
// A confirmation counts only while the pop-up is up and takes touches, and the pop-up stops taking
// them at once when it pays: one tap pays once. A product already owned is not charged again.
#include <cstdint>
#include <memory>
#include <string>

#include "driving/CarLock.h"
#include "driving/FuelPayment.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/Texture.h"
#include "protocol/account/Earnings.h"
#include "rooms/PaidKick.h"

namespace engine {
class Button;
class CanvasGroup;
class GameObject;
class Text;
}  // namespace engine
namespace rooms {
class zelvanNetworkManager;
}

namespace catalog {
class TarvexProduct;
class TarvexProducts;
}  // namespace catalog

namespace shop {

class TarvexProductsManager;

// Kinds of payment; the values stay inside the game.
enum class requstedAction : int32_t {
  KickPlayer = 939425,
  FillTank = 939426,
  ExpressFill = 939427,
  BuyCharClothes = 939428,
  BuyCarProducts = 939429,
  LockThisSeat = 939430,
};

class PopUpBuy : public engine::Component,
                 public driving::FuelPayment,
                 public driving::CarLockQuestion,
                 public rooms::KickPayment {
  ENGINE_COMPONENT(PopUpBuy)
 public:
  using ProductPtr = std::shared_ptr<catalog::TarvexProduct>;
  static constexpr const char* kSceneObjectName = driving::FuelPayment::kSceneObjectName;

  // Prices in coins, fixed in code.
  static constexpr int32_t fillTankPrice = 15;
  static constexpr int32_t KickPrice = 10000;
  static constexpr int32_t expressFillPrice = 100;
  static constexpr int32_t kCoinsPerRuby = account::earnings::kCoinsPerRuby;

  engine::Ref<rooms::zelvanNetworkManager> networkManagerComponent;
  int32_t price = 0;  ///< coins, of the pop-up shown
  requstedAction currentRequstedAction = requstedAction::FillTank;
  engine::Ref<engine::Component> tankToFill;  ///< the fuel kinds' tank (a driving::GasTank)
  engine::Ref<TarvexProductsManager> productManagerComponent;
  bool makingApurchase = false;
  float purchaseSyncTimer = 0;  ///< s the game-server client has been busy since the payment
  ProductPtr product, root;     ///< the buy kinds' product and shop root
  std::string usernameOfPlayerToKick;

  // Screen objects (the shop's screens builder sets them).
  engine::Ref<engine::CanvasGroup> popUPBuyCanvasGroup;
  engine::Ref<engine::Text> popUpBuyTitle, popUpBuyDescriptionLineOne, popUpBuyButtonText;
  engine::Ref<engine::Button> buyButtonPopUp;
  engine::Ref<engine::GameObject> popUpCarLock;
  engine::Ref<engine::CanvasGroup> popUpCarLockCanvasGroup;
  engine::Ref<engine::Text> popUpCarLockTitle, popUpCarLockDescription, yesButtonCarLockText, noButtonCarLockText;
  engine::Ref<engine::CanvasGroup> popUPDiamondExchangeCanvasGroup;
  engine::Ref<engine::Text> popUpDiamondExchangeTitle, popUpDiamondExchangeDescriptionLineOne,
      popUpDiamondExchangeButtonText;
  engine::Ref<engine::Button> exchangeButtonPopUp;

  int32_t diamondsNeeded = 0;                     ///< rubies the exchange asks for
  int32_t amountOfCoinsReceivedFromDiamonds = 0;  ///< coins it gives
  bool popUpBuyVisible = false, popUpDiamondExchangeVisible = false, popUpCarLockVisible = false;
  std::string descStr, popUpDiamondExchangeDescriptionStringBuilder;

  static PopUpBuy* instance(engine::Device& device);

  // ---- what the other parts call ----
  // `tankToFillSent` is a driving::GasTank for the fuel kinds; CarOldProductsPrice is not used.
  void showBuyPopUp(requstedAction action, engine::Component* tankToFillSent, ProductPtr productSent, ProductPtr rootSent,
                    int32_t CarOldProductsPrice, const std::string& usernameOfPlayerToKick);
  void hideBuyPopUp() override;
  void showFillTankPopUp(driving::GasTank& tank, bool express) override;
  void showKickPopUp(const std::string& usernameOfPlayerToKick) override;
  void refundKick() override;
  void showCarLockPopUp(driving::SeatExit& seat) override;
  void hideCarLockPopUp();

  // ---- buttons ----
  void buyPopUpGuiEventButton();
  void exitBuyPopUpGuiEventButton();
  void exchangeDiamondsPopUpGuiEventButton();
  void exitDiamondExchangePopUpGuiEventButton();
  void yesCarLockPopUpGuiEventButton();
  void noCarLockPopUpGuiEventButton();
  void exitCarLockPopUpGuiEventButton();

  // The exchange for a price: rubies asked (missing coins / 100, rounded up) and coins given.
  struct Exchange {
    int32_t missing = 0, diamonds = 0, coins = 0;
  };
  static Exchange exchangeFor(int32_t price, int32_t coins);
  // The description lines in the word order of the loaded language.
  std::string buyDescription(requstedAction action) const;
  std::string exchangeDescription(int32_t missing) const;

  void awake() override;
  void start() override;
  void update() override;
  void fixedUpdate() override;
  void onDestroy() override;

 private:
  void pay(int32_t amount);
  void answerCarLock(bool lock);  ///< yes (lock) or no, once the pop-up takes taps
  bool arabic() const;
  void colourBuyButton();
  void colourExchangeButton();
  engine::Ref<engine::Component> seat_;  ///< the seat code awaiting the car-lock answer (a SeatExit)
  uint64_t closeListener_ = 0;
};

}  // namespace shop
