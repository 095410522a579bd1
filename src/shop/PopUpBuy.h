#pragma once
// The buy confirmation pop-up (on the scene object "Pop up maneger"). Only its entry points are
// here so far: the payment itself (prices, coins, the ruby exchange, what each kind does once
// paid) is not built yet, so showing it logs what was asked and charges or gives nothing.
#include <cstdint>
#include <memory>
#include <string>

#include "driving/FuelPayment.h"
#include "engine/core/Component.h"

namespace shop {

class TarvexProduct;

// Kinds of payment; the values stay inside the game.
enum class requstedAction : int32_t {
  KickPlayer = 939425,
  FillTank = 939426,
  ExpressFill = 939427,
  BuyCharClothes = 939428,
  BuyCarProducts = 939429,
  LockThisSeat = 939430,
};

// Fuel pays through it (driving::FuelPayment).
class PopUpBuy : public engine::Component, public driving::FuelPayment {
  ENGINE_COMPONENT(PopUpBuy)
 public:
  static constexpr const char* kSceneObjectName = driving::FuelPayment::kSceneObjectName;

  bool popUpBuyVisible = false;
  requstedAction currentRequstedAction = requstedAction::FillTank;

  void showBuyPopUp(requstedAction action, driving::GasTank* tankToFillSent,
                    std::shared_ptr<TarvexProduct> productSent, std::shared_ptr<TarvexProduct> rootSent,
                    int32_t CarOldProductsPrice, const std::string& usernameOfPlayerToKick);
  void hideBuyPopUp() override;

  void showFillTankPopUp(driving::GasTank& tank, bool express) override;
};

}  // namespace shop
