#pragma once
// Builds the shop's screens, in code, under its own object (a canvas) when it wakes, for the
// shop components beside it, and hands each its screen objects:
//   TarvexProductsManager   shopGui: the list panel on the left (title, back button, a scroll
//                           list of 30 cells in two columns, the buy button), the showroom's
//                           exit button
//   zelvanGetMoreCoins      the coin and ruby counters of the game screen (the coin counter opens
//                           the coin packs) and the coin-pack panel
//   PopUpBuy                the buy, ruby-exchange and car-lock pop-ups
//   carShopExit             (added to the exit button) the exit
// Content: { "name": "ShopCanvas", "components": [ {"type": "RectTransform", "stretch": true},
//   {"type": "Canvas", "referenceResolution": [1280, 720], "sortOrder": 2},
//   {"type": "ShopScreens"}, {"type": "TarvexProductsManager"}, {"type": "zelvanGetMoreCoins"} ] }
#include <cstddef>
#include <memory>

#include "engine/core/Component.h"

namespace engine {
class Texture;
}

namespace shop {

class ShopScreens : public engine::Component {
  ENGINE_COMPONENT(ShopScreens)
 public:
  static constexpr size_t kCells = 30;  ///< the largest list (tshirt_2) fits

  void awake() override;

  // Icons drawn in code.
  static std::shared_ptr<engine::Texture> coinIcon();
  static std::shared_ptr<engine::Texture> rubyIcon();
  static std::shared_ptr<engine::Texture> tickIcon();
};

}  // namespace shop
