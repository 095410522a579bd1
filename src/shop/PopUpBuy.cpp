#include "shop/PopUpBuy.h"

#include <spdlog/spdlog.h>

namespace shop {

void PopUpBuy::showBuyPopUp(requstedAction action, driving::GasTank*, std::shared_ptr<TarvexProduct>,
                            std::shared_ptr<TarvexProduct>, int32_t, const std::string&) {
  currentRequstedAction = action;
  popUpBuyVisible = true;
  log().warn("Buy pop-up asked for payment kind {}, but payment is not built yet: nothing is charged or given",
             static_cast<int32_t>(action));
}

void PopUpBuy::hideBuyPopUp() { popUpBuyVisible = false; }

void PopUpBuy::showFillTankPopUp(driving::GasTank& tank, bool express) {
  showBuyPopUp(express ? requstedAction::ExpressFill : requstedAction::FillTank, &tank, nullptr, nullptr, 0, "");
}

}  // namespace shop
