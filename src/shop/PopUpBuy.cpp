/*
 * Drives three pop-ups: a payment, the ruby exchange that can open over it, and the car-lock
 * question. A show call stores the kind, price and target and raises a visible flag; fixedUpdate
 * fades each canvas group towards its flag. The buy button checks coins, then the connection, then
 * the target, and takes coins when all three hold. With too few coins it raises the exchange,
 * whose button swaps rubies for coins and then runs the buy button's code again. After a payment
 * attempt the loading screen stays up until fixedUpdate sees the sync wait end.
 */
#include "shop/PopUpBuy.h"

#include <spdlog/spdlog.h>

#include "account/UserInformation.h"
#include "account/UserInformationManager.h"
#include "catalog/TarvexProduct.h"
#include "driving/Car_Move.h"
#include "driving/PlayerAccount.h"
#include "driving/GasTank.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/gui/Button.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/Text.h"
#include "platform/realtime/RealtimeClient.h"
#include "rooms/zelvanNetworkManager.h"
#include "screens/CanvasFade.h"
#include "screens/ClickSound.h"
#include "screens/LandingSceneHolder.h"
#include "screens/LoadingUIManager.h"
#include "screens/StoreWindow.h"
#include "screens/ToastNotificationManager.h"
#include "screens/UiBuilder.h"
#include "shop/ProductSlots.h"
#include "shop/SyncWait.h"
#include "shop/TarvexProductsManager.h"
#include "strings/zelvan_strings.h"
#include "strings/zelvan_strings_loader.h"

namespace shop {

namespace {
const engine::Color kWhite{1, 1, 1, 1};
const engine::Color kRed{1, 0, 0, 1};

using screens::UiBuilder;
// An unset text reference is passed over, so a scene without this screen object still runs.
void setColour(const engine::Ref<engine::Text>& text, const engine::Color& colour) {
  if (engine::Text* t = text.get()) t->color = colour;
}
// Two parts of a sentence with one space between them, whether or not a part already ends or
// begins with one (the strings table's buy text ends with a space in English and is wrapped in
// spaces in Arabic).
std::string spaced(const std::string& a, const std::string& b) {
  // The empty tests come first because back() and front() need at least one character. "Buy " with
  // "Coupe" stays "Buy Coupe", and "Buy" with "Coupe" gets its space from the line below.
  if (a.empty() || b.empty() || a.back() == ' ' || b.front() == ' ') return a + b;
  return a + " " + b;
}
// Whether a pop-up would take a tap now: wanted, and (where it has a screen) fully shown.
bool takesTaps(bool wanted, const engine::Ref<engine::CanvasGroup>& group) {
  if (!wanted) return false;
  const engine::CanvasGroup* g = group.get();
  // Without a canvas group there is no fade to wait for, so the wanted flag alone decides.
  return !g || screens::CanvasFade::takesInput(*g);
}
// Turns the group's input off at once instead of leaving it to the next fade step.
void stopTaps(const engine::Ref<engine::CanvasGroup>& group) {
  if (engine::CanvasGroup* g = group.get()) screens::CanvasFade::takeInput(*g, false);
}
}  // namespace

PopUpBuy* PopUpBuy::instance(engine::Device& device) { return engine::Instance<PopUpBuy>::get(device); }

// Asks the loader on each call, so a line built after a language change follows the new language.
bool PopUpBuy::arabic() const { return strings::zelvan_strings_loader::choosenLanguage(device()) == "Arabic"; }

// Whole rubies are exchanged, so the coins given can exceed the shortfall. At 100 coins a ruby,
// price 250 with 20 coins held misses 230; (230 + 99) / 100 gives 3 rubies, worth 300 coins, and
// 70 are left after paying.
PopUpBuy::Exchange PopUpBuy::exchangeFor(int32_t price, int32_t coins) {
  Exchange e;
  // Clamped at zero: with enough coins held the rounding below gives (0 + 99) / 100 = 0 rubies.
  e.missing = price > coins ? price - coins : 0;
  e.diamonds = (e.missing + kCoinsPerRuby - 1) / kCoinsPerRuby;
  e.coins = e.diamonds * kCoinsPerRuby;
  return e;
}

// ---- life cycle ----------------------------------------------------------------------------------

void PopUpBuy::awake() {
  // Only the component that claims the instance registers the listener; onDestroy makes the
  // matching test before removing it.
  if (!engine::Instance<PopUpBuy>::claim(this)) return;
  // The listener holds a Ref instead of `this`, so a call that comes after the component is gone
  // finds null and does nothing.
  const engine::Ref<PopUpBuy> self(this);
  closeListener_ = rooms::zelvanNetworkManager::shared(device()).closeWindows.addListener([self] {
    if (PopUpBuy* p = self.get()) {
      p->popUpDiamondExchangeVisible = false;
      p->hideBuyPopUp();
      p->hideCarLockPopUp();
    }
  });
}

void PopUpBuy::start() {
  // These texts do not depend on the purchase and are written once here; the payment's own title,
  // description and price are written by showBuyPopUp.
  const auto& s = strings::zelvan_strings::of(device());
  UiBuilder::setText(popUpDiamondExchangeTitle, s.popUpDiamondExchangeTitleString);
  UiBuilder::setText(popUpCarLockTitle, s.lockCarPopUpTitleString);
  UiBuilder::setText(popUpCarLockDescription, s.lockCarPopUpDescriptionString);
  UiBuilder::setText(yesButtonCarLockText, s.yesString);
  UiBuilder::setText(noButtonCarLockText, s.noString);
  // Looked up once. The buy branch tests it again and charges nothing when it is empty.
  productManagerComponent = TarvexProductsManager::instance(device());
}

void PopUpBuy::onDestroy() {
  if (!engine::Instance<PopUpBuy>::holds(device(), this)) return;
  rooms::zelvanNetworkManager::shared(device()).closeWindows.removeListener(closeListener_);
}

void PopUpBuy::update() {
  // The flag tests keep the hide calls from running each frame: both hide functions also write the
  // shared full-screen-window flag, which another window may be using.
  if (screens::LandingSceneHolder::active(device())) {
    if (popUpBuyVisible) hideBuyPopUp();
    if (popUpCarLockVisible) hideCarLockPopUp();
  }
}

void PopUpBuy::fixedUpdate() {
  const float step = device().time().deltaTime();
  engine::CanvasGroup* buy = popUPBuyCanvasGroup.get();
  engine::CanvasGroup* exchange = popUPDiamondExchangeCanvasGroup.get();
  engine::CanvasGroup* carLock = popUpCarLockCanvasGroup.get();
  if (screens::StoreWindow::rubyStoreVisibal(device())) {
    // The ruby store covers everything: the pop-ups wait under it.
    for (engine::CanvasGroup* g : {buy, exchange, carLock})
      if (g) screens::CanvasFade::fadeOut(*g, step);
    // Leaving here also holds back the kick check and the purchase wait while the store is up. The
    // visible flags are untouched, so the pop-ups fade in again once it closes.
    return;
  }
  if (buy) screens::CanvasFade::fade(*buy, popUpBuyVisible, step);
  // Repeated while the pop-up is up because the coin total can change under it, for instance
  // through the exchange.
  if (popUpBuyVisible) colourBuyButton();
  if (exchange) screens::CanvasFade::fade(*exchange, popUpDiamondExchangeVisible, step);
  if (popUpDiamondExchangeVisible) colourExchangeButton();
  if (carLock) screens::CanvasFade::fade(*carLock, popUpCarLockVisible, step);

  // A kick target who left the room closes the pop-up without a charge.
  if (currentRequstedAction == requstedAction::KickPlayer && popUpBuyVisible)
    if (rooms::KickTargets* targets = rooms::KickTargets::find(world()))
      if (auto target = targets->potentialKickTarget())
        if (!realtime::RealtimeClient::of(device()).player(*target)) {
          // The exchange goes too; otherwise it would stay up with no purchase behind it.
          popUpDiamondExchangeVisible = false;
          hideBuyPopUp();
        }

  // The wait is stepped only while a payment is pending. Its end takes down the loading screen
  // that buyPopUpGuiEventButton put up.
  if (makingApurchase && SyncWait::over(device(), purchaseSyncTimer, step)) {
    screens::LoadingUIManager::hideIAPLoadingScreen(device());
    makingApurchase = false;
    purchaseSyncTimer = 0;
  }
}

// ---- showing -------------------------------------------------------------------------------------

std::string PopUpBuy::buyDescription(requstedAction action) const {
  // Arabic lines are joined in the reverse order, question mark first. With description D and name
  // N, a kick reads "D N ?" in English and " ؟ N D" in Arabic.
  const auto& s = strings::zelvan_strings::of(device());
  const bool ar = arabic();
  switch (action) {
    case requstedAction::KickPlayer:
      return ar ? " ؟ " + usernameOfPlayerToKick + " " + s.kickPopUpDescriptionString
                : s.kickPopUpDescriptionString + " " + usernameOfPlayerToKick + " ?";
    case requstedAction::FillTank:
      return s.fillTankPopUpDescriptionString;
    case requstedAction::ExpressFill:
      return s.expressFillDescriptionLineOne;
    case requstedAction::BuyCharClothes: {
      if (!product) return {};
      // Both names made fresh, so that they are in the loaded language.
      const auto item = catalog::TarvexProduct::make(product->className(), s);
      const auto subCategory = catalog::TarvexProduct::make(product->parentClassName(), s);
      // If the class cannot be made anew, the name already in the product is used; a missing
      // sub-category leaves its name empty.
      const std::string itemName = item ? item->productName : product->productName;
      const std::string subName = subCategory ? subCategory->productName : std::string();
      return ar ? " ؟ " + itemName + " " + subName + s.buyProductPopUpDescriptionString
                : s.buyProductPopUpDescriptionString + itemName + " " + subName + " ?";
    }
    case requstedAction::BuyCarProducts:
      if (!product) return {};
      return ar ? spaced(" ؟ " + product->productName, s.buyProductPopUpDescriptionString)
                : spaced(s.buyProductPopUpDescriptionString, product->productName) + " ?";
    case requstedAction::LockThisSeat:
      break;
  }
  return {};
}

// Fills in everything a payment needs before the visible flag goes up. A refused request returns
// before the kind, price or product changes, so a pop-up that is already up keeps its own
// purchase.
void PopUpBuy::showBuyPopUp(requstedAction action, engine::Component* tankToFillSent, ProductPtr productSent,
                            ProductPtr rootSent, int32_t, const std::string& usernameToKick) {
  const auto& s = strings::zelvan_strings::of(device());
  networkManagerComponent = rooms::zelvanNetworkManager::instance(device());
  // The kick's title is the default; the other kinds that get shown replace it in the switch.
  std::string title = s.kickPopUpTitleString;
  switch (action) {
    case requstedAction::KickPlayer:
      // Stored before buyDescription runs, since the description reads the name from the member.
      usernameOfPlayerToKick = usernameToKick;
      price = KickPrice;
      break;
    case requstedAction::FillTank:
      title = s.fillTankPopUpTitleString;
      tankToFill = tankToFillSent;
      price = fillTankPrice;
      break;
    case requstedAction::ExpressFill:
      title = s.expressFillPopUpTitleString;
      tankToFill = tankToFillSent;
      price = expressFillPrice;
      break;
    case requstedAction::BuyCharClothes:
    case requstedAction::BuyCarProducts:
      // A product is required because its price is read below and the description needs its names.
      if (!productSent) {
        log().error("Buy pop-up: asked to sell nothing; not shown");
        return;
      }
      title = action == requstedAction::BuyCharClothes ? s.buyCharClothesPopUpTitleString : s.buyCarsPopUpTitleString;
      // The pointer is moved into the member, so productSent is empty from here on and the price
      // is read through `product`.
      product = std::move(productSent);
      root = std::move(rootSent);
      price = product->productPrice;
      break;
    case requstedAction::LockThisSeat:
      log().error("Buy pop-up: the seat lock is not a payment; not shown");
      return;
  }
  currentRequstedAction = action;
  // Has to follow the switch: it reads the product or player name stored there.
  descStr = buyDescription(action);
  UiBuilder::setText(popUpBuyTitle, title);
  UiBuilder::setText(popUpBuyDescriptionLineOne, descStr);
  UiBuilder::setText(popUpBuyButtonText, std::to_string(price));
  colourBuyButton();
  popUpBuyVisible = true;
  // Tells the rest of the town that a window is up; hideBuyPopUp lowers it again.
  rooms::zelvanNetworkManager::shared(device()).iSThereAWindowOnAfullScreenMode = true;
  log().info("Buy pop-up: {} for {} coins", descStr, price);
}

// Express changes the kind, and with it the price and texts; the tank and the way it is filled are
// the same.
void PopUpBuy::showFillTankPopUp(driving::GasTank& tank, bool express) {
  showBuyPopUp(express ? requstedAction::ExpressFill : requstedAction::FillTank, &tank, nullptr, nullptr, 0, "");
}

void PopUpBuy::showKickPopUp(const std::string& name) {
  showBuyPopUp(requstedAction::KickPlayer, nullptr, nullptr, nullptr, 0, name);
}

void PopUpBuy::hideBuyPopUp() {
  // Forgets the player chosen for the kick. For this reason the buy button reads the target and
  // hands it over before it hides the pop-up.
  if (currentRequstedAction == requstedAction::KickPlayer)
    if (rooms::KickTargets* targets = rooms::KickTargets::find(world())) targets->clearPotentialKick();
  popUpBuyVisible = false;
  // A kick can be asked for from the player list. While that window is still visible the
  // full-screen flag stays up for it.
  const rooms::KickTargets* playerList = rooms::KickTargets::find(world());
  if (!playerList || !playerList->isWindowVisible())
    rooms::zelvanNetworkManager::shared(device()).iSThereAWindowOnAfullScreenMode = false;
}

// Red stands for the same test, coin < price, that makes the buy button open the exchange instead
// of paying.
void PopUpBuy::colourBuyButton() {
  setColour(popUpBuyButtonText, driving::playerRecord(device()).coin < price ? kRed : kWhite);
}

void PopUpBuy::colourExchangeButton() {
  engine::Text* t = popUpDiamondExchangeButtonText.get();
  if (!t) return;
  // Red here means that a tap will open the ruby store instead of exchanging.
  const engine::Color wanted = driving::playerRecord(device()).ruby < diamondsNeeded ? kRed : kWhite;
  if (t->color != wanted) t->color = wanted;
}

// ---- paying --------------------------------------------------------------------------------------

std::string PopUpBuy::exchangeDescription(int32_t missing) const {
  const auto& s = strings::zelvan_strings::of(device());
  return arabic() ? " ؟ " + s.coinsString + " " + std::to_string(missing) + s.popUpDiamondExchangeDescriptionLineOneString
                  : s.popUpDiamondExchangeDescriptionLineOneString + std::to_string(missing) + " " + s.coinsString +
                        " ?";
}

// A positive amount is taken and a negative one given back: pay(15) adds -15 coins, pay(-10000)
// adds 10000.
void PopUpBuy::pay(int32_t amount) { driving::playerRecord(device()).addCoin(-amount); }

// The room service refused a kick that was paid for: the price goes back, and the record is synced.
void PopUpBuy::refundKick() {
  // Uses the constant, not `price`: by the time the refusal arrives the pop-up may have been shown
  // for something else.
  pay(-KickPrice);
  log().info("Buy pop-up: the kick was refused; {} coins given back", KickPrice);
  driving::syncWhileInGameplay(device(), true);
}

// Runs both from a tap and from the exchange button after a swap. Its order is tap gate, coins,
// connection, then the purchase itself.
void PopUpBuy::buyPopUpGuiEventButton() {
  // One tap pays once: a tap counts only while the pop-up is up and fully shown.
  if (!takesTaps(popUpBuyVisible, popUPBuyCanvasGroup)) return;
  screens::ClickSound::play(device());
  account::UserInformation& record = driving::playerRecord(device());
  // Nothing is taken on this path and the buy pop-up stays up behind the exchange, which later
  // comes back here to finish. With price 100 and 30 coins, 70 are missing: 1 ruby gives 100
  // coins, and paying from 130 leaves 30.
  if (record.coin < price) {
    const Exchange e = exchangeFor(price, record.coin);
    diamondsNeeded = e.diamonds;
    amountOfCoinsReceivedFromDiamonds = e.coins;
    popUpDiamondExchangeDescriptionStringBuilder = exchangeDescription(e.missing);
    UiBuilder::setText(popUpDiamondExchangeDescriptionLineOne, popUpDiamondExchangeDescriptionStringBuilder);
    UiBuilder::setText(popUpDiamondExchangeButtonText, " " + std::to_string(diamondsNeeded) + " ");
    colourExchangeButton();
    popUpDiamondExchangeVisible = true;
    log().info("Buy pop-up: {} coins short of {}; the exchange asks {} rubies", e.missing, price, diamondsNeeded);
    return;
  }
  // A purchase that could not reach the game server is refused before anything is taken.
  if (auto* driver = account::UserInformationManager::instance(device());
      driver && (!driver->asyncClient || !driver->asyncClient->socketConnected() ||
                 driver->authenticationStatus() != account::AuthStatus::Authenticated)) {
    log().warn("Buy pop-up: not connected to the game server; nothing is charged");
    screens::ToastNotificationManager::showToastMassege(device(),
                                                   strings::zelvan_strings::of(device()).disconnectedFromServerPopUpDescriptionText);
    hideBuyPopUp();
    return;
  }
  // Each kind checks its target first, pays next and carries out last. A failed check breaks out
  // of the switch instead of returning, so the pop-up still closes and the sync still runs,
  // without a charge.
  switch (currentRequstedAction) {
    case requstedAction::FillTank:
    case requstedAction::ExpressFill: {
      // The tank is held as a plain component reference. A tank that is gone, or a component of
      // another type, casts to null and ends in the refusal below.
      auto* tank = dynamic_cast<driving::GasTank*>(tankToFill.get());
      driving::Car_Move* car = tank ? tank->carMoveComponent.get() : nullptr;
      if (!car || !car->isOwner()) {
        log().warn("Buy pop-up: the tank to fill is gone or not this player's; nothing is charged");
        break;
      }
      pay(price);
      tank->filledTheTank();
      log().info("Buy pop-up: paid {} coins; the tank is full ({} coins left)", price, record.coin);
      break;
    }
    case requstedAction::BuyCharClothes:
    case requstedAction::BuyCarProducts: {
      TarvexProductsManager* shop = productManagerComponent.get();
      if (!product || !shop) {
        log().error("Buy pop-up: no shop to hand the product to; nothing is charged");
        break;
      }
      // Ownership goes by class, so another object of the same product class counts as owned.
      if (ProductSlots::holdsClass(record.boughtProducts, *product)) {
        log().warn("Buy pop-up: {} is already owned; nothing is charged", product->productID);
        break;
      }
      pay(price);
      record.boughtProductsSession.push_back(product);
      shop->buy(product, root);
      log().info("Buy pop-up: paid {} coins for {} ({} coins left)", price, product->productID, record.coin);
      break;
    }
    case requstedAction::KickPlayer: {
      rooms::KickTargets* targets = rooms::KickTargets::find(world());
      // Asked for again at the moment of paying, because the target can be cleared while the
      // pop-up is up.
      const auto target = targets ? targets->potentialKickTarget() : std::nullopt;
      if (!target) {
        log().info("Buy pop-up: no player to kick any more; nothing is charged");
        break;
      }
      pay(price);
      // Comes before hideBuyPopUp below, which clears the potential kick.
      targets->kickPaidFor(*target);
      log().info("Buy pop-up: paid {} coins to kick {}", price, usernameOfPlayerToKick);
      break;
    }
    case requstedAction::LockThisSeat:
      break;
  }
  // The pop-up fades out over several steps, so its input is cut here and not left to the fade.
  stopTaps(popUPBuyCanvasGroup);
  screens::LoadingUIManager::showIAPLoadingScreen(device());
  hideBuyPopUp();
  driving::syncWhileInGameplay(device(), true);
  // Hands the loading screen over to fixedUpdate. The timer starts from zero so that an earlier
  // wait does not shorten this one.
  makingApurchase = true;
  purchaseSyncTimer = 0;
}

// Closing takes no coins, so it does not go through the takesTaps gate.
void PopUpBuy::exitBuyPopUpGuiEventButton() {
  screens::ClickSound::play(device());
  hideBuyPopUp();
}

void PopUpBuy::exchangeDiamondsPopUpGuiEventButton() {
  if (!takesTaps(popUpDiamondExchangeVisible, popUPDiamondExchangeCanvasGroup)) return;
  screens::ClickSound::play(device());
  account::UserInformation& record = driving::playerRecord(device());
  // The exchange stays up while the ruby store is open, so the player comes back to the same offer
  // with the new rubies.
  if (record.ruby < diamondsNeeded) {
    if (screens::StoreWindow* store = screens::StoreWindow::of(device())) {
      store->showGetMoreDiamondsGUIEvent();
    } else {
      log().warn("Buy pop-up: {} rubies needed, {} held, and this scene has no ruby store to buy more in",
                 diamondsNeeded, record.ruby);
    }
    return;
  }
  // Both amounts were fixed when the exchange opened, so the swap matches the text shown.
  record.addRuby(-diamondsNeeded);
  record.addCoin(amountOfCoinsReceivedFromDiamonds);
  log().info("Buy pop-up: exchanged {} rubies for {} coins", diamondsNeeded, amountOfCoinsReceivedFromDiamonds);
  popUpDiamondExchangeVisible = false;
  stopTaps(popUPDiamondExchangeCanvasGroup);
  // Finishes the purchase as a tap would, through the same gate and tests. If it is refused there,
  // the exchanged coins stay with the player.
  buyPopUpGuiEventButton();
}

// Leaves the buy pop-up up, with nothing exchanged.
void PopUpBuy::exitDiamondExchangePopUpGuiEventButton() {
  screens::ClickSound::play(device());
  popUpDiamondExchangeVisible = false;
}

// ---- the car lock --------------------------------------------------------------------------------

void PopUpBuy::showCarLockPopUp(driving::SeatExit& seat) {
  networkManagerComponent = rooms::zelvanNetworkManager::instance(device());
  // SeatExit is not itself a component type, so the seat is cast across to its component side.
  // Held as a Ref, a seat destroyed before the answer reads as null.
  seat_ = dynamic_cast<engine::Component*>(&seat);
  if (!seat_) log().error("Car lock: the seat asking is not a component; its answer cannot reach it");
  popUpCarLockVisible = true;
  rooms::zelvanNetworkManager::shared(device()).iSThereAWindowOnAfullScreenMode = true;
}

void PopUpBuy::hideCarLockPopUp() {
  popUpCarLockVisible = false;
  rooms::zelvanNetworkManager::shared(device()).iSThereAWindowOnAfullScreenMode = false;
}

void PopUpBuy::answerCarLock(bool lock) {
  if (!takesTaps(popUpCarLockVisible, popUpCarLockCanvasGroup)) return;
  screens::ClickSound::play(device());
  stopTaps(popUpCarLockCanvasGroup);
  // Cast back to the interface for the answer. If the seat is gone nobody is told, and the pop-up
  // closes all the same.
  if (auto* seat = dynamic_cast<driving::SeatExit*>(seat_.get())) seat->getOutOfTheCar(lock);
  hideCarLockPopUp();
}

void PopUpBuy::yesCarLockPopUpGuiEventButton() { answerCarLock(true); }

void PopUpBuy::noCarLockPopUpGuiEventButton() { answerCarLock(false); }

// Closes without an answer: getOutOfTheCar is not called, unlike with yes or no.
void PopUpBuy::exitCarLockPopUpGuiEventButton() {
  screens::ClickSound::play(device());
  hideCarLockPopUp();
}

}  // namespace shop
