#include "shop/ShopBot.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "account/UserInformation.h"
#include "catalog/TarvexProducts.h"
#include "characters/TarvexCharacter.h"
#include "driving/Car_Move.h"
#include "driving/DriveBot.h"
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
constexpr float kDoorDistance = 4;   ///< m outside the shop's trigger where its door is
constexpr float kClearOfCar = 3;     ///< m the avatar first steps away from its car beside it
// The town's streets the way to a shop follows (centre lines of the town map's roads, m).
constexpr float kMainStreetZ = 1420;      ///< east-west through the centre, past the join lot
constexpr float kShowroomAvenueX = 3200;  ///< north-south, past the car showroom
constexpr float kShowroomLaneZ = 1600;    ///< from the avenue west to the showroom's apron
constexpr int kDragFrames = 12;      ///< frames of one drag of the list
constexpr float kDragPixels = 180;   ///< how far one drag moves the finger at most
constexpr float kHoldSeconds = 2 * engine::ScrollRect::kVelocitySeconds;  ///< s the finger rests before it lifts
constexpr float kCellMargin = 20;    ///< pixels a cell's middle stays inside the view's edge to be tapped

using engine::flat;

bool shown(const engine::Ref<engine::CanvasGroup>& g) { return g && screens::CanvasFade::takesInput(*g); }
}  // namespace

void ShopBot::enter(Stage s) {
  stage_ = s;
  stageTime_ = 0;
}

void ShopBot::giveUp(const std::string& why) {
  stick_.release();
  log().warn("Shop bot: gave up: {}", why);
  enter(Stage::GaveUp);
}

bool ShopBot::tap(const engine::GameObject& object) {
  if (!engine::GuiSystem::of(device()).tapControl(engine::GuiSystem::pathOf(object))) return false;
  wait_ = 4;
  return true;
}

std::vector<ShopBot::Leg> ShopBot::wayTo(const engine::Vec3& from, const engine::Vec3& door, const engine::Vec3& inside,
                                         bool carShop) {
  const float y = from.y;
  std::vector<Leg> way{{{from.x, y, kMainStreetZ}, true}};
  if (carShop) {
    // Along the main street to the showroom avenue, up it to the lane and along the lane to the
    // showroom's apron.
    way.push_back({{kShowroomAvenueX, y, kMainStreetZ}, true});
    way.push_back({{kShowroomAvenueX, y, kShowroomLaneZ}, true});
    way.push_back({{door.x, y, kShowroomLaneZ}, true});
  } else {
    // Along the main street to the foot of the shop's path.
    way.push_back({{door.x, y, kMainStreetZ}, true});
  }
  way.push_back({{door.x, y, door.z}, false});
  way.push_back({{inside.x, y, inside.z}, false});
  return way;
}

void ShopBot::onDisable() {
  stick_.release();
}

bool ShopBot::walkTheWay() {
  characters::TarvexCharacter* avatar = characters::TarvexCharacter::forLocalPlayer(device());
  if (!avatar) return false;
  const engine::Vec3 here = avatar->transform().position();
  walked_ += glm::length(flat(here - last_));
  last_ = here;
  while (leg_ < way_.size()) {
    const Leg& leg = way_[leg_];
    if (!stick_.head(*avatar, leg.point, leg.run, leg.run ? runArrival : arrival)) return false;
    log().info("Shop bot: at ({:.1f}, {:.1f}), {:.0f} m walked", here.x, here.z, walked_);
    ++leg_;
  }
  stick_.release();
  return true;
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
  // A cell whose middle is well inside the view: the finger taps the middle, and on a cell cut
  // by the view's edge it might otherwise touch nothing.
  const engine::Rect at = cellRect->screenRect();
  const float middle = at.y + at.height * 0.5f;
  const bool inView = middle >= view.y + kCellMargin && middle <= view.yMax() - kCellMargin;
  if (dragging_ == 0 && inView && gui.findControl(engine::GuiSystem::pathOf(*cell))) return true;
  // A finger drags the list up (or back down), a little at a time, until the cell shows.
  const engine::Vec2 centre{view.x + view.width * 0.5f, view.y + view.height * 0.5f};
  engine::Input& input = engine::Input::of(device());
  if (dragging_ == 0) {
    // The way is set for the whole drag: the cell comes into view while the finger is on its way.
    dragDirection_ = middle < view.y + kCellMargin ? 1.0f : -1.0f;  // below the view: drag up
    // As far as the cell is out of view and a little more (the list moves once the finger has
    // gone the GUI's drag threshold), no further than a long drag: a short list pulled far past
    // its end springs back.
    const float out = dragDirection_ > 0 ? view.y + kCellMargin - middle : middle - (view.yMax() - kCellMargin);
    dragLength_ = std::clamp(out + gui.dragThreshold + kCellMargin, 2 * gui.dragThreshold, kDragPixels);
    input.touchDown(kDragFinger, centre - engine::Vec2{0, dragDirection_ * dragLength_ * 0.5f});
    log().info("Shop bot: dragging the list {} {:.0f} px to bring cell {} into view", dragDirection_ > 0 ? "up" : "down",
               dragLength_, index + 1);
  }
  ++dragging_;
  if (dragging_ <= kDragFrames) {
    const float part = static_cast<float>(dragging_) / kDragFrames;
    input.touchMove(kDragFinger, centre + engine::Vec2{0, dragDirection_ * dragLength_ * (part - 0.5f)});
  } else if (dragging_ == kDragFrames + 1) {
    held_ = 0;  // the last move lands in this frame
  } else if ((held_ += device().time().unscaledDeltaTime()) > kHoldSeconds) {
    // Held still before it lifts, long enough for the list to read no speed, so it does not
    // glide on (at any frame rate).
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
  if (stage_ != Stage::WaitSpawn && stage_ != Stage::WaitPaid && stage_ != Stage::WalkIn && stageTime_ > stageTimeout) {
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
      const engine::Vec3 from = avatar->transform().position();
      door_.y = inside_.y = from.y;
      log().info("Shop bot: {} sells {} ({}, {} coins); {} coins and {} rubies to pay with",
                 carShop_ ? "the car showroom" : "the clothes shop", productId, product->productName,
                 product->productPrice, record.coin, record.ruby);
      way_ = wayTo(from, door_, inside_, carShop_);
      // The avatar stands beside its car's door: a step away from the car first.
      if (const driving::Car_Move* car = driving::DriveBot::findOwnCar(world())) {
        const engine::Vec3 off = flat(from - car->transform().position());
        if (glm::length(off) > 0.1f && glm::length(off) < kClearOfCar)
          way_.insert(way_.begin(), Leg{from + glm::normalize(off) * kClearOfCar, false});
      }
      last_ = from;
      log().info("Shop bot: walking from ({:.1f}, {:.1f}) to the door of the {} ({:.0f}, {:.0f}) with the joystick, {} legs",
                 from.x, from.z, carShop_ ? "car showroom" : "clothes shop", door_.x, door_.z, way_.size());
      enter(Stage::WalkIn);
      break;
    }
    case Stage::WalkIn:
      if (TarvexProductsManager::shared(device()).isShopOpen) {
        // In the clothes shop it walks on to the middle of the shop before it stops.
        if (!carShop_ && !walkTheWay() && stageTime_ < walkTimeout) return;
        stick_.release();
        log().info("Shop bot: in the {} after {:.0f} m on foot", carShop_ ? "car showroom" : "clothes shop", walked_);
        enter(Stage::Browse);
        wait_ = 30;  // the panel fades in
        return;
      }
      if (walkTheWay()) {
        // At the last point of the way the shop opens within a physics step or two.
        if ((arrived_ += device().time().deltaTime()) > 2) giveUp("the shop did not open at its door");
      } else if (stageTime_ > walkTimeout) {
        giveUp("the walk to the shop took too long");
      }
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
      if (!carShop_) {
        way_ = {{door_, false}};
        leg_ = 0;
        log().info("Shop bot: walking out through the door to ({:.0f}, {:.0f}) with the joystick", door_.x, door_.z);
      }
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
      // Back out through the door with the stick, while the shop's panel is up.
      if (!TarvexProductsManager::shared(device()).isShopOpen) {
        stick_.release();
        enter(Stage::WaitOut);
      } else if (walkTheWay()) {
        giveUp("out at the door, but the shop is still open");
      }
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
