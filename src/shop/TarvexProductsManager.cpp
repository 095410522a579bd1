/*
 * Runs the shop list: opening a category marks which registry products are locked, fills the cells
 * with its direct children and routes each click. A click on a category opens that category, one
 * on a locked product tries it on and offers the buy button, and one on an owned product changes
 * the equipped list and starts a sync wait. The equipped and bought lists live in the player's
 * record, while the try-on list lives here and is dropped on closing. Cells are collected in
 * start, so a listing made before it shows nothing.
 */
#include "shop/TarvexProductsManager.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "account/UserInformation.h"
#include "catalog/ProductLook.h"
#include "catalog/TarvexProducts.h"
#include "driving/PlayerAccount.h"
#include "driving/TownFlags.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/gui/Button.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/Image.h"
#include "engine/gui/Text.h"
#include "platform/realtime/RealtimeClient.h"
#include "rooms/PaidKick.h"
#include "rooms/playerCharacterSetUp.h"
#include "rooms/zelvanNetworkManager.h"
#include "screens/ClickSound.h"
#include "screens/LoadingUIManager.h"
#include "shop/PopUpBuy.h"
#include "shop/ProductSlots.h"
#include "shop/SyncWait.h"
#include "strings/zelvan_strings.h"

namespace shop {

namespace {
// Top of the product class tree: the climb in findCategoryChild stops here, so classes directly
// below it are never listed as children.
constexpr std::string_view kRootClass = "catalog::TarvexProduct";

void setActive(const engine::Ref<engine::GameObject>& object, bool active) {
  if (engine::GameObject* o = object.get()) o->setActive(active);
}

void hideObjectOf(const catalog::TarvexProduct& product) {
  setActive(product.productGameobjectStruct.productGameobject, false);
}
}  // namespace

TarvexProductsManager::Shared& TarvexProductsManager::shared(engine::Device& device) { return device.global<Shared>(); }

TarvexProductsManager* TarvexProductsManager::instance(engine::Device& device) {
  return engine::Instance<TarvexProductsManager>::get(device);
}

// ---- life cycle ----------------------------------------------------------------------------------

void TarvexProductsManager::awake() {
  // An instance that fails the claim leaves before adding a listener; onDestroy makes the matching
  // check, so it cannot remove the listener or clear the open flag of the instance that holds the
  // claim.
  if (!engine::Instance<TarvexProductsManager>::claim(this)) return;
  products = catalog::TarvexProducts::instance(device());
  const engine::Ref<TarvexProductsManager> self(this);
  closeListener_ = rooms::zelvanNetworkManager::shared(device()).closeWindows.addListener([self] {
    if (TarvexProductsManager* m = self.get()) m->closeShop();
  });
}

void TarvexProductsManager::start() {
  tarvexProductRootNode = makeNode(kRootClass);
  popUpBuyComponent = PopUpBuy::instance(device());
  if (engine::Text* label = buyButtonText.get()) label->text = strings::zelvan_strings::of(device()).buyNoQuestionMarkString;
  // The cells are the list view's children, in child order.
  categoryCellArray.clear();
  // This list and categoryCellArray are filled in step, one entry per child, and a child without
  // an image still adds an empty reference. Index i therefore means the same cell in both, which
  // the highlight methods rely on.
  categoryButtonBackgroundImageList.clear();
  if (engine::GameObject* view = categoryListContentView.get()) {
    for (engine::GameObject* child : view->children()) {
      categoryCell cell;
      cell.gameObjectHoldingThisButton = child;
      cell.button = child->getComponent<engine::Button>();
      cell.childGameObjectName = child->child(0);
      cell.childGameObjectPrice = child->child(1);
      cell.childGameObjectCoin = child->child(2);
      cell.childGameObjectTick = child->child(3);
      if (child->child(0)) cell.childGameObjectNameTextComponent = child->child(0)->getComponent<engine::Text>();
      if (child->child(1)) cell.childGameObjectPriceTextComponent = child->child(1)->getComponent<engine::Text>();
      categoryCellArray.push_back(cell);
      categoryButtonBackgroundImageList.push_back(engine::Ref<engine::Image>(child->getComponent<engine::Image>()));
    }
  }
  // Read before any highlight has changed a background, since resetAllHighlightedProducts gives
  // this alpha back to every listed cell.
  if (!categoryButtonBackgroundImageList.empty())
    if (engine::Image* first = categoryButtonBackgroundImageList.front().get())
      alphaValueOfButtonBackground = first->color.a;
}

void TarvexProductsManager::onDestroy() {
  if (!engine::Instance<TarvexProductsManager>::holds(device(), this)) return;
  rooms::zelvanNetworkManager::shared(device()).closeWindows.removeListener(closeListener_);
  shared(device()).isShopOpen = false;
}

void TarvexProductsManager::update() {
  const float dt = device().time().deltaTime();
  // A negative elapsed time means no fade is running. Otherwise alpha is the elapsed share of the
  // duration, so halfway through it is 0.5; at the end it is capped at 1 and the timer goes back
  // to -1.
  auto fadeStep = [dt](float& elapsed, float seconds, engine::CanvasGroup* group) {
    if (elapsed < 0 || !group) return;
    elapsed += dt;
    group->alpha = std::min(1.0f, elapsed / seconds);
    if (elapsed >= seconds) elapsed = -1;
  };
  fadeStep(panelFade_, kShopPanelFadeSeconds, shopRootPanelGroup.get());
  fadeStep(listFade_, kListFadeSeconds, categoryListGroup.get());

  // The shop's screen stays out of the way of every full-screen window.
  const rooms::KickTargets* playerList = rooms::KickTargets::find(world());
  const bool covered =
      driving::iSThereAWindowOnAfullScreenMode(device()) || (playerList && playerList->isWindowVisible());
  // A covering window only hides the screen. The open flag, category and try-on list stay as they
  // are, so the shop comes back as it was when that window closes.
  const bool shown = shared(device()).isShopOpen && !covered;
  setActive(shopGui, shown);
  if (engine::Button* exit = carShopExitButton.get()) exit->gameObject().setActive(shown && !isCharacterShop);
}

// Ends the wait started by equipping an owned product in categoryButtonClick. The loading screen
// stays up until SyncWait reports the end; then the flag and timer are cleared so the next equip
// starts from zero.
void TarvexProductsManager::fixedUpdate() {
  if (!equippingAProduct) return;
  if (SyncWait::over(device(), equipSyncTimer, device().time().deltaTime())) {
    screens::LoadingUIManager::hideIAPLoadingScreen(device());
    equippingAProduct = false;
    equipSyncTimer = 0;
  }
}

// ---- records -------------------------------------------------------------------------------------

account::UserInformation& TarvexProductsManager::record() const { return driving::playerRecord(device()); }
std::vector<TarvexProductsManager::ProductPtr>& TarvexProductsManager::equipedProducts() const {
  return record().equipedProducts;
}
std::vector<TarvexProductsManager::ProductPtr>& TarvexProductsManager::boughtProducts() const {
  return record().boughtProducts;
}

TarvexProductsManager::ProductPtr TarvexProductsManager::makeNode(std::string_view className) const {
  return catalog::TarvexProduct::make(className, strings::zelvan_strings::of(device()));
}

void TarvexProductsManager::activateAndChangeMaterial(const catalog::TarvexProduct& product) {
  catalog::ProductLook::activateAndChangeMaterial(product);
}

// ---- opening and closing -------------------------------------------------------------------------

void TarvexProductsManager::openShop(ProductPtr category, ProductPtr root) {
  if (!category || !root) return;
  // Locks follow the bought list; a bought id the registry does not hold is skipped.
  if (catalog::TarvexProducts* registry = products.get()) {
    // Everything is locked first and then the bought ids are unlocked: with A and B in the
    // registry and only A bought, A ends unlocked and B locked. The flags sit on the registry's
    // own products, which the cells and click handlers read, so this must come before the list is
    // filled.
    for (const auto& p : registry->pList) p->locked = true;
    for (const auto& owned : boughtProducts())
      if (owned)
        if (auto p = registry->pList.find(owned->productID)) p->locked = false;
  }
  // The panel fades in only when it was hidden. Moving between categories finds it active and
  // restarts just the list fade below.
  if (engine::GameObject* panel = shopRootPanel.get(); panel && !panel->activeSelf()) {
    panel->setActive(true);
    if (engine::CanvasGroup* g = shopRootPanelGroup.get()) g->alpha = 0;
    panelFade_ = 0;
  }
  prepareHeader(category, root);
  if (engine::CanvasGroup* g = categoryListGroup.get()) g->alpha = 0;
  listFade_ = 0;
  currentCategory = category;
  currentRoot = root;
  UpdateCurrentListOnScreen(category, root);
  shared(device()).isShopOpen = true;
  isCharacterShop = category->isCharacterProduct();
}

void TarvexProductsManager::prepareHeader(ProductPtr category, ProductPtr root) {
  if (engine::Text* title = categoryTitle.get()) title->text = category->productName;
  engine::Button* back = backButton.get();
  if (!back) return;
  // The header is prepared again for each category, so the previous listener has to go or one
  // click would also open the earlier category's parent.
  back->onClick.removeAllListeners();
  // At the top of the shop there is nothing to go back to: the button goes (the showroom's own
  // exit, or walking out of the clothes shop, leaves the shop).
  back->gameObject().setActive(!category->sameClass(*root));
  if (category->sameClass(*root)) return;
  back->interactable = true;
  const engine::Ref<TarvexProductsManager> self(this);
  // The listener keeps its own copy of the parent's name and builds the node only when clicked, so
  // it does not depend on the category object.
  const std::string parent(category->parentClassName());
  back->onClick.addListener([self, parent, root] {
    TarvexProductsManager* m = self.get();
    if (!m) return;
    screens::ClickSound::play(m->device());
    if (ProductPtr node = m->makeNode(parent)) m->openShop(node, root);
  });
}

// Only active cells need work, since a cell is activated when it is filled. Removing the listener
// matters most: a reused cell would otherwise also run the click of the product it showed before.
void TarvexProductsManager::clearCells() {
  for (categoryCell& cell : categoryCellArray) {
    engine::GameObject* holder = cell.gameObjectHoldingThisButton.get();
    if (!holder || !holder->activeSelf()) continue;
    if (engine::Button* b = cell.button.get()) b->onClick.removeAllListeners();
    holder->setActive(false);
    if (engine::Text* price = cell.childGameObjectPriceTextComponent.get()) price->text.clear();
    setActive(cell.childGameObjectCoin, false);
    setActive(cell.childGameObjectTick, false);
  }
}

void TarvexProductsManager::closeShop() {
  // The outfit is restored in this order: forget what was tried on, hide every registry product's
  // object, then show the equipped ones again. Hiding after showing would leave the player without
  // the equipped products.
  tryOnList.clear();
  if (catalog::TarvexProducts* registry = products.get())
    for (const auto& p : registry->pList) hideObjectOf(*p);
  for (const auto& p : equipedProducts())
    if (p) activateAndChangeMaterial(*p);
  hideBuyButton();
  clearCells();
  setActive(shopRootPanel, false);
  if (engine::Button* exit = carShopExitButton.get()) exit->gameObject().setActive(false);
  if (PopUpBuy* popUp = popUpBuyComponent.get()) popUp->hideBuyPopUp();
  shared(device()).isShopOpen = false;
  isCharacterShop = false;
  currentCategory = currentRoot = nullptr;
  // Stops both fades, so update no longer changes the alpha of the closed panel.
  panelFade_ = listFade_ = -1;
}

// ---- the list ------------------------------------------------------------------------------------

void TarvexProductsManager::findCategoryChild(ProductPtr subCategory, const catalog::TarvexProduct& wantedCategory) {
  // Climbs from a product towards the root until it meets a direct child of the wanted category.
  // With item C under B under A, asking for A starts at C, whose parent is B, moves up to B and
  // adds B. A second item under B also climbs to B, finds it already listed and stops, so each
  // subcategory appears once.
  ProductPtr s = std::move(subCategory);
  while (s) {
    if (s->parentClassName() == kRootClass || s->parentClassName().empty()) return;
    if (ProductSlots::holdsClass(categoryProductsList, *s)) return;
    if (s->parentClassName() == wantedCategory.className()) {
      categoryProductsList.push_back(std::move(s));
      return;
    }
    s = makeNode(s->parentClassName());
  }
}

void TarvexProductsManager::getCategoryElements(const catalog::TarvexProduct& wanted) {
  // The list must start empty because findCategoryChild also uses it to recognise classes already
  // added.
  categoryProductsList.clear();
  if (catalog::TarvexProducts* registry = products.get())
    for (const auto& p : registry->pList) findCategoryChild(p, wanted);
}

void TarvexProductsManager::hideBuyButton() {
  if (engine::Button* b = buyButton.get()) {
    b->onClick.removeAllListeners();
    b->gameObject().setActive(false);
  }
}

void TarvexProductsManager::UpdateCurrentListOnScreen(ProductPtr category, ProductPtr root) {
  hideBuyButton();
  clearCells();
  getCategoryElements(*category);
  // The stable sort keeps registry order among equal prices: 300, 100, 300 becomes 100, then the
  // two 300s in their earlier order.
  std::stable_sort(categoryProductsList.begin(), categoryProductsList.end(),
                   [](const ProductPtr& a, const ProductPtr& b) { return a->productPrice < b->productPrice; });
  if (categoryProductsList.size() > categoryCellArray.size() && !categoryCellArray.empty())
    log().warn("Shop: {} has {} products but the screen has {} cells; the rest are not listed", category->className(),
               categoryProductsList.size(), categoryCellArray.size());
  const auto& equipped = equipedProducts();
  const engine::Ref<TarvexProductsManager> self(this);
  // Stops at the shorter of the two lists, so products beyond the last cell are left out and spare
  // cells stay hidden after clearCells.
  for (size_t i = 0; i < categoryProductsList.size() && i < categoryCellArray.size(); ++i) {
    const ProductPtr& listed = categoryProductsList[i];
    categoryCell& cell = categoryCellArray[i];
    if (engine::GameObject* holder = cell.gameObjectHoldingThisButton.get()) holder->setActive(true);
    if (engine::Text* name = cell.childGameObjectNameTextComponent.get())
      if (ProductPtr fresh = makeNode(listed->className())) name->text = fresh->productName;
    // A locked item shows its price and coin, an owned and equipped one the tick, and an owned but
    // unequipped one neither. A category shows only its name.
    if (listed->isItem()) {
      if (listed->locked) {
        if (engine::Text* price = cell.childGameObjectPriceTextComponent.get()) price->text = std::to_string(listed->productPrice);
        setActive(cell.childGameObjectCoin, true);
      } else if (ProductSlots::holdsClass(equipped, *listed)) {
        setActive(cell.childGameObjectTick, true);
      }
    }
    // The listener holds its own copy of the product pointer, because categoryProductsList is
    // cleared at the next listing while an index would then mean another product.
    if (engine::Button* b = cell.button.get())
      b->onClick.addListener([self, listed, root] {
        if (TarvexProductsManager* m = self.get()) m->categoryButtonClick(listed, root);
      });
  }
  resetAllHighlightedProducts();
  highlightSelectedProducts();
}

// Runs before highlightSelectedProducts, which only sets the alpha of tried-on products and would
// leave the mark on a cell whose product was taken off or replaced.
void TarvexProductsManager::resetAllHighlightedProducts() {
  for (size_t i = 0; i < categoryProductsList.size() && i < categoryButtonBackgroundImageList.size(); ++i)
    if (engine::Image* bg = categoryButtonBackgroundImageList[i].get()) bg->color.a = alphaValueOfButtonBackground;
}

void TarvexProductsManager::highlightSelectedProducts() {
  for (size_t i = 0; i < categoryProductsList.size() && i < categoryButtonBackgroundImageList.size(); ++i)
    if (ProductSlots::holdsClass(tryOnList, *categoryProductsList[i]))
      if (engine::Image* bg = categoryButtonBackgroundImageList[i].get()) bg->color.a = kHighlightAlpha;
}

// ---- trying on, equipping, buying ----------------------------------------------------------------

void TarvexProductsManager::takeOff(const ProductPtr& product) {
  hideObjectOf(*product);
  ProductSlots::removeClass(tryOnList, *product);
}

void TarvexProductsManager::putOn(const ProductPtr& product) {
  activateAndChangeMaterial(*product);
  if (!ProductSlots::holdsClass(tryOnList, *product)) tryOnList.push_back(product);
}

void TarvexProductsManager::tryOn(const ProductPtr& product) {
  // The slot's current product comes off first, then the rules between products run on what
  // remains, and the objects they report are hidden or shown to match. The new product goes on
  // last, after those changes. The local pointer keeps the old product valid while it is removed
  // from the list.
  if (ProductPtr same = ProductSlots::firstInSlot(tryOnList, product->slot())) takeOff(same);
  catalog::TarvexProducts* registry = products.get();
  if (registry) {
    const ProductSlots::Changes changes = ProductSlots::applyTryOnRules(tryOnList, *product, equipedProducts(), *registry);
    for (const auto& removed : changes.removed) hideObjectOf(*removed);
    for (const auto& added : changes.added) activateAndChangeMaterial(*added);
  }
  putOn(product);
}

void TarvexProductsManager::showBuyButton(const ProductPtr& product, const ProductPtr& root) {
  engine::Button* b = buyButton.get();
  if (!b) return;
  // One button serves every product, so the earlier listener is dropped and the button offers only
  // the product clicked last.
  b->onClick.removeAllListeners();
  const engine::Ref<TarvexProductsManager> self(this);
  b->onClick.addListener([self, product, root] {
    TarvexProductsManager* m = self.get();
    if (!m) return;
    screens::ClickSound::play(m->device());
    PopUpBuy* popUp = m->popUpBuyComponent.get();
    if (!popUp) {
      m->log().warn("Shop: no buy pop-up in the scene; {} cannot be bought", product->productID);
      return;
    }
    popUp->showBuyPopUp(product->isCharacterProduct() ? requstedAction::BuyCharClothes : requstedAction::BuyCarProducts,
                        nullptr, product, root, 0, "");
  });
  b->gameObject().setActive(true);
}

// Takes both pointers by value, so they stay valid when a new listing removes the clicked cell's
// listener and clears the product list.
void TarvexProductsManager::categoryButtonClick(ProductPtr c, ProductPtr root, engine::Button*) {
  if (!c || !root) return;
  screens::ClickSound::play(device());
  if (!c->isItem()) {
    openShop(c, root);
  } else if (c->locked) {
    if (ProductSlots::holdsClass(tryOnList, *c)) {
      // A second click on a removable locked product takes it off and withdraws the buy offer. One
      // that is not removable stays on and falls through to the buy button again.
      if (c->productGameobjectStruct.removable) {
        takeOff(c);
        hideBuyButton();
        resetAllHighlightedProducts();
        highlightSelectedProducts();
        return;
      }
    } else {
      tryOn(c);
    }
    showBuyButton(c, root);
  } else {
    // The try-on list starts empty after closing, even for equipped products. For a removable one,
    // the first click therefore puts it on the try-on list and leaves it equipped, and the next
    // click takes it off and unequips it below.
    if (ProductSlots::holdsClass(tryOnList, *c)) {
      if (c->productGameobjectStruct.removable) takeOff(c);
    } else {
      tryOn(c);
    }
    auto& equipped = equipedProducts();
    if (!ProductSlots::holdsClass(equipped, *c)) {
      // The slot is freed before the product is added; with an empty slot, the opposite order
      // would make the new product the first in it.
      ProductSlots::removeFirstInSlot(equipped, c->slot());
      equipped.push_back(c);
      if (catalog::TarvexProducts* registry = products.get()) ProductSlots::applyEquipRules(equipped, *c, *registry);
    } else if (c->productGameobjectStruct.removable && !ProductSlots::holdsClass(tryOnList, *c)) {
      ProductSlots::removeClass(equipped, *c);
    }
    // Lists the parent category again after the equipped list has changed, so the tick follows the
    // new state.
    publishAndRefresh(c, root);
    log().info("Shop: equipped {}; the outfit is now {}", c->productID, account::UserInformation::productIds(equipped));
    screens::LoadingUIManager::showIAPLoadingScreen(device());
    driving::syncWhileInGameplay(device(), true);
    // This flag is what lets fixedUpdate hide the loading screen shown above; the timer restarts
    // so an earlier wait does not shorten this one.
    equippingAProduct = true;
    equipSyncTimer = 0;
  }
  resetAllHighlightedProducts();
  highlightSelectedProducts();
}

void TarvexProductsManager::publishAndRefresh(const ProductPtr& product, const ProductPtr& root) {
  if (ProductPtr parent = makeNode(product->parentClassName())) openShop(parent, root);
  updatePlayerCustomProp();
}

// Records a purchase and equips it in one go. No coins are taken here, and a product already in
// the bought list is not added twice.
void TarvexProductsManager::buy(ProductPtr product, ProductPtr root) {
  if (!product) return;
  auto& equipped = equipedProducts();
  ProductSlots::removeFirstInSlot(equipped, product->slot());
  if (catalog::TarvexProducts* registry = products.get()) ProductSlots::applyEquipRules(equipped, *product, *registry);
  equipped.push_back(product);
  auto& bought = boughtProducts();
  if (!ProductSlots::holdsClass(bought, *product)) bought.push_back(product);
  log().info("Shop: bought {} for {} coins; the outfit is now {}", product->productID, product->productPrice,
             account::UserInformation::productIds(equipped));
  // The bought list must be complete by now, because the new listing derives its locks from it.
  // Without a root there is no list to reopen, so only the player property is sent.
  if (root) publishAndRefresh(product, root);
  else updatePlayerCustomProp();
}

// Publishes the product ids of the equipped list, not of the try-on list, so trying on a locked
// product sends nothing from here.
void TarvexProductsManager::updatePlayerCustomProp() {
  const auto& equipped = equipedProducts();
  if (equipped.empty()) return;
  realtime::Properties props;
  props[rooms::playerCharacterSetUp::kEquippedKey] = realtime::Value(account::UserInformation::productIds(equipped));
  realtime::RealtimeClient::of(device()).setLocalPlayerProperties(props);
}

}  // namespace shop
