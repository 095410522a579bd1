#include "shop/ShopBot.h"

#include <spdlog/spdlog.h>

#include "account/UserInformation.h"
#include "catalog/TarvexProducts.h"
#include "driving/PlayerAccount.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/gui/Button.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/GuiSystem.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/ScrollRect.h"
#include "engine/input/Input.h"
#include "engine/physics/CharacterController.h"
#include "rooms/zelvanNetworkManager.h"
#include "screens/CanvasFade.h"
#include "shop/CarShopTrigger.h"
#include "shop/ClothesEnterShopTrigger.h"
#include "shop/PopUpBuy.h"
#include "shop/ProductSlots.h"
#include "shop/TarvexProductsManager.h"

namespace shop {

namespace {
constexpr int kDragFinger = 31;      ///< well away from a real mouse (finger 0) and the drive bot's
constexpr float kDoorDistance = 4;   ///< m outside the shop where the walk in starts
constexpr float kArrived = 0.5f;     ///< m from a point that counts as there
constexpr int kDragFrames = 12;      ///< frames of one drag of the list
constexpr float kDragPixels = 180;   ///< how far one drag moves the finger

bool shown(const engine::Ref<engine::CanvasGroup>& g) { return g && screens::CanvasFade::takesInput(*g); }
}  // namespace

void ShopBot::enter(Stage s) {
  stage_ = s;
  stageTime_ = 0;
}

void ShopBot::giveUp(const std::string& why) {
  log().warn("Shop bot: gave up: {}", why);
  enter(Stage::GaveUp);
}

bool ShopBot::tap(const engine::GameObject& object) {
  if (!engine::GuiSystem::of(device()).tapControl(engine::GuiSystem::pathOf(object))) return false;
  wait_ = 4;
  return true;
}

bool ShopBot::walkTo(const engine::Vec3& point) {
  rooms::zelvanNetworkManager* manager = rooms::zelvanNetworkManager::instance(device());
  engine::GameObject* avatar = manager ? manager->player.get() : nullptr;
  if (!avatar) return false;
  engine::Vec3 to = point - avatar->transform().position();
  to.y = 0;
  if (glm::length(to) < kArrived) return true;
  if (!saidHowItWalks_) {
    log().info("Shop bot: walking by moving the avatar's capsule (not yet through the joystick)");
    saidHowItWalks_ = true;
  }
  if (auto* capsule = avatar->getComponent<engine::CharacterController>())
    capsule->simpleMove(glm::normalize(to) * walkSpeed);
  return false;
}

bool ShopBot::showCell(size_t index) {
  TarvexProductsManager* shop = TarvexProductsManager::instance(device());
  if (!shop || index >= shop->categoryCellArray.size()) return false;
  engine::GameObject* cell = shop->categoryCellArray[index].gameObjectHoldingThisButton.get();
  engine::GuiSystem& gui = engine::GuiSystem::of(device());
  engine::GameObject* list = shop->categoryListContentView ? shop->categoryListContentView->parent() : nullptr;
  const auto* scroll = list ? list->getComponent<engine::ScrollRect>() : nullptr;
  // A list still gliding would move the cell away from under the finger.
  const bool still = !scroll || (!scroll->dragging() && glm::length(scroll->velocity) < 1);
  if (dragging_ == 0 && !still) return false;
  auto* rect = list ? list->getComponent<engine::RectTransform>() : nullptr;
  auto* cellRect = cell ? cell->getComponent<engine::RectTransform>() : nullptr;
  if (!rect || !cellRect) return false;
  const engine::Rect view = rect->screenRect();
  // Only a cell wholly in the view: a finger tapping the middle of one cut by the view's edge
  // may touch nothing.
  const engine::Rect at = cellRect->screenRect();
  const bool whole = at.y >= view.y - 1 && at.yMax() <= view.yMax() + 1;
  if (dragging_ == 0 && whole && gui.findControl(engine::GuiSystem::pathOf(*cell))) return true;
  // A finger drags the list up (or back down), a little at a time, until the cell shows.
  const engine::Vec2 centre{view.x + view.width * 0.5f, view.y + view.height * 0.5f};
  const float direction = cellRect->screenRect().y < view.y ? 1.0f : -1.0f;  // below the view: drag up
  engine::Input& input = engine::Input::of(device());
  if (dragging_ == 0) input.touchDown(kDragFinger, centre - engine::Vec2{0, direction * kDragPixels * 0.5f});
  ++dragging_;
  if (dragging_ <= kDragFrames) {
    const float part = static_cast<float>(dragging_) / kDragFrames;
    input.touchMove(kDragFinger, centre + engine::Vec2{0, direction * kDragPixels * (part - 0.5f)});
  } else if (dragging_ > kDragFrames + 4) {
    // Held still before it lifts, so the list does not glide on.
    input.touchUp(kDragFinger);
    dragging_ = 0;
    wait_ = 3;
  }
  return false;
}

void ShopBot::update() {
  if (stage_ == Stage::Done || stage_ == Stage::GaveUp) return;
  stageTime_ += device().time().deltaTime();
  if (wait_ > 0) {
    --wait_;
    return;
  }
  if (stage_ != Stage::WaitSpawn && stage_ != Stage::WaitPaid && stageTime_ > stageTimeout) {
    giveUp("stuck for " + std::to_string(static_cast<int>(stageTimeout)) + " s");
    return;
  }
  auto& town = rooms::zelvanNetworkManager::shared(device());
  rooms::zelvanNetworkManager* manager = rooms::zelvanNetworkManager::instance(device());
  TarvexProductsManager* shop = TarvexProductsManager::instance(device());
  PopUpBuy* popUp = PopUpBuy::instance(device());
  catalog::TarvexProducts* registry = catalog::TarvexProducts::instance(device());
  auto product = registry ? registry->pList.find(productId) : nullptr;
  account::UserInformation& record = driving::playerRecord(device());

  switch (stage_) {
    case Stage::WaitSpawn: {
      if (!town.playerSpwaned || !manager || !manager->player || !shop || !popUp) return;
      if (!product) return giveUp("no product " + productId + " in the catalog");
      engine::GameObject* avatar = manager->player.get();
      carShop_ = account::UserInformation::isCar(*product);
      if (carShop_) {
        auto* door = world().findObjectOfType<CarShopTrigger>();
        if (!door) return giveUp("no car showroom in the town");
        inside_ = door->transform().position();
      } else {
        auto* area = ClothesEnterShopTrigger::instance(device());
        if (!area) return giveUp("no clothes shop in the town");
        inside_ = area->clothesShopeAreaTestPosition;
      }
      // The shops open to the south (towards the main street).
      const float halfDepth = carShop_ ? 2.0f : ClothesEnterShopTrigger::instance(device())->clothesShopeAreaTestHalfExtent.z;
      door_ = inside_ - engine::Vec3{0, 0, halfDepth + kDoorDistance};
      door_.y = inside_.y = avatar->transform().position().y;
      log().info("Shop bot: {} sells {} ({}, {} coins); {} coins and {} rubies to pay with",
                 carShop_ ? "the car showroom" : "the clothes shop", productId, product->productName,
                 product->productPrice, record.coin, record.ruby);
      log().info("Shop bot: standing at the door of the {} ({:.0f}, {:.0f})", carShop_ ? "car showroom" : "clothes shop",
                 door_.x, door_.z);
      avatar->transform().setPosition(door_);
      enter(Stage::WalkIn);
      break;
    }
    case Stage::WalkIn:
      if (TarvexProductsManager::shared(device()).isShopOpen) {
        log().info("Shop bot: in the {}", carShop_ ? "car showroom" : "clothes shop");
        enter(Stage::Browse);
        wait_ = 30;  // the panel fades in
        return;
      }
      if (walkTo(inside_) && stageTime_ > 5) giveUp("the shop did not open at its door");
      break;
    case Stage::Browse: {
      const auto& category = shop->currentCategory;
      if (!category) return;
      // The product's line down the tree: its slot, then its sub-category, then the product.
      std::string_view next;
      if (category->className() == product->parentClassName()) {
        enter(Stage::TryOn);
        return;
      }
      if (category->className() == product->slot()) next = product->parentClassName();
      else next = product->slot();
      for (size_t i = 0; i < shop->categoryProductsList.size(); ++i)
        if (shop->categoryProductsList[i]->className() == next) {
          if (!showCell(i)) return;
          if (tap(*shop->categoryCellArray[i].gameObjectHoldingThisButton)) {
            log().info("Shop bot: opened {}", shop->categoryProductsList[i]->productName);
            wait_ = 25;
          }
          return;
        }
      return giveUp("the shop lists no " + std::string(next));
    }
    case Stage::TryOn:
      for (size_t i = 0; i < shop->categoryProductsList.size(); ++i) {
        if (!shop->categoryProductsList[i]->sameClass(*product)) continue;
        if (!showCell(i)) return;
        const bool owned = !product->locked;
        if (!tap(*shop->categoryCellArray[i].gameObjectHoldingThisButton)) return;
        if (owned) {
          log().info("Shop bot: {} is owned already; equipping it", productId);
          enter(Stage::WaitPaid);
        } else {
          log().info("Shop bot: trying {} on", productId);
          enter(Stage::Buy);
        }
        return;
      }
      return giveUp(productId + " is not listed");
    case Stage::Buy:
      if (!ProductSlots::holdsClass(shop->tryOnList, *product) && stageTime_ > 1) {
        log().info("Shop bot: the tap missed {}; trying again", productId);
        enter(Stage::TryOn);
        return;
      }
      if (!shop->buyButton || !shop->buyButton->gameObject().activeInHierarchy()) return;
      if (tap(shop->buyButton->gameObject())) {
        log().info("Shop bot: pressed buy");
        enter(Stage::Confirm);
      }
      break;
    case Stage::Confirm:
      if (!shown(popUp->popUPBuyCanvasGroup)) return;
      if (record.coin < popUp->price) {
        if (tap(popUp->buyButtonPopUp->gameObject())) {
          log().info("Shop bot: {} coins for a price of {}; the exchange asks for rubies", record.coin, popUp->price);
          enter(Stage::Exchange);
        }
        return;
      }
      if (tap(popUp->buyButtonPopUp->gameObject())) {
        log().info("Shop bot: confirmed the price of {} coins", popUp->price);
        enter(Stage::WaitPaid);
      }
      break;
    case Stage::Exchange:
      if (!shown(popUp->popUPDiamondExchangeCanvasGroup)) return;
      if (record.ruby < popUp->diamondsNeeded)
        return giveUp(std::to_string(popUp->diamondsNeeded) + " rubies needed, " + std::to_string(record.ruby) + " held");
      if (tap(popUp->exchangeButtonPopUp->gameObject())) {
        log().info("Shop bot: exchanged {} rubies", popUp->diamondsNeeded);
        enter(Stage::WaitPaid);
      }
      break;
    case Stage::WaitPaid: {
      const bool equipped = ProductSlots::holdsClass(record.equipedProducts, *product);
      if (popUp->makingApurchase || shop->equippingAProduct || product->locked || !equipped) {
        if (stageTime_ > 20) giveUp("the purchase did not come through");
        return;
      }
      log().info("Shop bot: {} bought and equipped; {} coins and {} rubies left; outfit {}", productId, record.coin,
                 record.ruby, account::UserInformation::productIds(record.equipedProducts));
      enter(Stage::Leave);
      break;
    }
    case Stage::Leave:
      if (carShop_) {
        if (!shop->carShopExitButton || !shop->carShopExitButton->gameObject().activeInHierarchy()) return;
        if (tap(shop->carShopExitButton->gameObject())) {
          log().info("Shop bot: pressed the showroom's exit");
          enter(Stage::WaitOut);
        }
        return;
      }
      if (walkTo(door_) || !TarvexProductsManager::shared(device()).isShopOpen) enter(Stage::WaitOut);
      break;
    case Stage::WaitOut:
      if (TarvexProductsManager::shared(device()).isShopOpen || !town.playerSpwaned) return;
      log().info("Shop bot: out of the shop wearing {}", account::UserInformation::productIds(record.equipedProducts));
      log().info("Shop bot: done");
      enter(Stage::Done);
      break;
    case Stage::Done:
    case Stage::GaveUp:
      break;
  }
}

}  // namespace shop
