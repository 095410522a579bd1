#pragma once
// The shop manager: one for both shops of the town, the clothes shop (its root a character_3
// node) and the car showroom (its root an allCars_1 node). It lists a category's children in
// the shop's cells (lowest price first), walks the product tree with the back button, tries
// products on (on the avatar, or on the showroom's turntable), equips owned ones and starts a
// purchase through the buy pop-up, which calls buy() once the coins are paid. The slot rules are
// ProductSlots'. Equipping publishes the outfit ("equipedProductsString") and forces a sync; the
// loading screen shows until the game-server client is idle again, 15 s at most.
//
// The player record is driving::playerRecord(device): the account driver's, or its stand-in.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "catalog/TarvexProduct.h"

namespace engine {
class Button;
class CanvasGroup;
class GameObject;
class Image;
class Text;
}  // namespace engine
namespace account {
class UserInformation;
}

namespace catalog {
class TarvexProduct;
class TarvexProducts;
}  // namespace catalog

namespace shop {

class PopUpBuy;

class TarvexProductsManager : public engine::Component {
  ENGINE_COMPONENT(TarvexProductsManager)
 public:
  using ProductPtr = std::shared_ptr<catalog::TarvexProduct>;

  static constexpr float kShopPanelFadeSeconds = 0.5f;  ///< s for the panel to appear
  static constexpr float kListFadeSeconds = 0.35f;      ///< s for a list to appear
  static constexpr float kHighlightAlpha = 0.325f;      ///< cell background of a tried-on product

  // One list cell; its children are, in order, the name text, the price text, the coin icon and
  // the tick icon.
  struct categoryCell {
    engine::Ref<engine::Button> button;
    engine::Ref<engine::GameObject> gameObjectHoldingThisButton;
    engine::Ref<engine::GameObject> childGameObjectName, childGameObjectPrice, childGameObjectCoin, childGameObjectTick;
    engine::Ref<engine::Text> childGameObjectPriceTextComponent, childGameObjectNameTextComponent;
  };

  // Process-wide flags, one set per device.
  struct Shared {
    bool isShopOpen = false;  ///< a shop list is open
  };
  static Shared& shared(engine::Device& device);
  static TarvexProductsManager* instance(engine::Device& device);

  engine::Ref<catalog::TarvexProducts> products;
  // Screen objects (the shop's screens builder sets them).
  engine::Ref<engine::GameObject> shopRootPanel, shopGui, categoryListContentView;
  engine::Ref<engine::CanvasGroup> shopRootPanelGroup, categoryListGroup;  ///< what the fades move
  engine::Ref<engine::Text> categoryTitle, buyButtonText;
  engine::Ref<engine::Button> backButton, buyButton, carShopExitButton;
  engine::Ref<PopUpBuy> popUpBuyComponent;

  std::vector<ProductPtr> tryOnList;             ///< shown on the avatar or the turntable now
  std::vector<ProductPtr> categoryProductsList;  ///< listed, in cell order
  bool isCharacterShop = false;                  ///< the open shop is the clothes shop
  std::vector<categoryCell> categoryCellArray;
  std::vector<engine::Ref<engine::Image>> categoryButtonBackgroundImageList;
  float alphaValueOfButtonBackground = 1;  ///< a cell background's normal alpha
  ProductPtr tarvexProductRootNode;
  bool equippingAProduct = false;
  float equipSyncTimer = 0;  ///< s the game-server client has been busy since the equip

  // The list and the root of the open shop (null while closed).
  ProductPtr currentCategory, currentRoot;

  // ---- what the other parts call ----
  void openShop(ProductPtr category, ProductPtr root);
  void closeShop();
  // A cell was clicked (the button is not used).
  void categoryButtonClick(ProductPtr category, ProductPtr root, engine::Button* theButtonClicked = nullptr);
  // The buy pop-up has taken the price: the product is bought and equipped.
  void buy(ProductPtr product, ProductPtr root);
  void updatePlayerCustomProp();
  static void activateAndChangeMaterial(const catalog::TarvexProduct& product);
  static bool isCharacterProduct(const catalog::TarvexProduct& product) { return product.isCharacterProduct(); }

  // ---- the list ----
  void getCategoryElements(const catalog::TarvexProduct& wanted);
  // Walks up from `subCategory` and appends the node just below `wantedCategory` on its way, if
  // the list has none of its class yet.
  void findCategoryChild(ProductPtr subCategory, const catalog::TarvexProduct& wantedCategory);
  void UpdateCurrentListOnScreen(ProductPtr category, ProductPtr root);
  void prepareHeader(ProductPtr category, ProductPtr root);
  void resetAllHighlightedProducts();
  void highlightSelectedProducts();

  // A fresh product of a class (its name in the loaded language).
  ProductPtr makeNode(std::string_view className) const;
  // The records the shop works on.
  account::UserInformation& record() const;
  std::vector<ProductPtr>& equipedProducts() const;
  std::vector<ProductPtr>& boughtProducts() const;

  void awake() override;
  void start() override;
  void update() override;
  void fixedUpdate() override;
  void onDestroy() override;

 private:
  void takeOff(const ProductPtr& product);
  void putOn(const ProductPtr& product);
  void tryOn(const ProductPtr& product);
  void showBuyButton(const ProductPtr& product, const ProductPtr& root);
  void hideBuyButton();
  void clearCells();
  void publishAndRefresh(const ProductPtr& product, const ProductPtr& root);
  float panelFade_ = -1, listFade_ = -1;  ///< s into each fade; < 0 when none runs
  uint64_t closeListener_ = 0;
};

}  // namespace shop
