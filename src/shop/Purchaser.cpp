/*
 * Sells ruby packs through the device's store and has each receipt validated by a server before
 * rubies are added. Store reports come in through StoreEvents on the main thread; ProcessPurchase
 * saves the receipt in the settings, starts its validation and then finishes the transaction. The
 * saved receipt is deleted on a final answer, credited or refused, and is kept otherwise for a
 * later login. The same component opens and closes the ruby store window, whose state is shared
 * per device and moves on in fixedUpdate once the account driver is idle.
 */
#include "shop/Purchaser.h"

#include <algorithm>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "account/UserInformationManager.h"
#include "account/WebRequestTimeOut.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"
#include "engine/render/Camera.h"
#include "engine/web/WebClient.h"
#include "platform/store/DesktopStore.h"
#include "protocol/account/ProtocolError.h"
#include "protocol/account/ServerRequestMessageIAP.h"
#include "rooms/zelvanNetworkManager.h"
#include "screens/CanvasFade.h"
#include "screens/ClickSound.h"
#include "screens/CrossRoadsSceneHolder.h"
#include "screens/LoadingUIManager.h"
#include "screens/TownExit.h"
#include "screens/UiBuilder.h"

namespace shop {

using platform::store::Product;
using platform::store::Purchase;
using platform::store::PurchaseFailure;
using Visibality = screens::PurchaserVisibality;

namespace {

// Settings key of the one receipt that waits for its answer; whether the key exists is the first
// test for a waiting receipt.
constexpr const char* kStoredReceipt = "receipt";

// The order the packs are given to the store in.
constexpr std::array<std::string_view, Purchaser::kPacks> kSetUpOrder{
    "1diamond",   "2diamonds",   "15diamonds",  "50diamonds",  "125diamonds",  "280diamonds", "610diamonds",
    "1320diamonds", "30diamonds", "100diamonds", "250diamonds", "560diamonds", "1220diamonds", "2640diamonds"};

// The index found here also addresses packageCards and priceTexts, so those follow the order of
// kRubyPacks. An unknown id gives the table's size, which callers have to test before indexing.
size_t packIndex(std::string_view id) {
  for (size_t i = 0; i < account::kRubyPacks.size(); ++i)
    if (account::kRubyPacks[i].id == id) return i;
  return account::kRubyPacks.size();
}

account::UserInformationManager* driverOf(engine::Device& device) { return account::UserInformationManager::instance(device); }

}  // namespace

// The store's reports arrive on pool threads; they reach the Purchaser through the account
// driver's main-thread queue (and are dropped when it is gone by then).
class Purchaser::StoreEvents : public platform::store::StoreListener {
 public:
  // Holds the Purchaser by Ref because a report can arrive after the component is gone.
  StoreEvents(engine::Device& device, Purchaser& purchaser) : device_(device), purchaser_(&purchaser) {}

  // The products are moved into the queued call, since it runs after this function has returned.
  // The other reports do the same with their strings.
  void initialized(std::vector<Product> products) override {
    onMain([products = std::move(products)](Purchaser& p) { p.OnInitialized(products); });
  }
  void initializeFailed(std::string reason) override {
    onMain([reason = std::move(reason)](Purchaser& p) { p.OnInitializeFailed(reason); });
  }
  void purchaseCompleted(Purchase purchase) override {
    onMain([purchase = std::move(purchase)](Purchaser& p) { p.ProcessPurchase(purchase); });
  }
  void purchaseFailed(std::string productId, PurchaseFailure failure) override {
    onMain([productId = std::move(productId), failure](Purchaser& p) { p.OnPurchaseFailed(productId, failure); });
  }

 private:
  template <class F>
  void onMain(F f) {
    // The Ref is copied into the call and read there, on the main thread, so neither this listener
    // nor the Purchaser has to be alive when the queue reaches it.
    account::UserInformationManager::Enqueue(device_, [ref = purchaser_, f = std::move(f)]() mutable {
      if (Purchaser* p = ref.get()) f(*p);
    });
  }
  engine::Device& device_;
  engine::Ref<Purchaser> purchaser_;
};

// The store pointers and the window state belong to the device and not to one component, so a
// later Purchaser finds a store that is already set up.
Purchaser::Shared& Purchaser::shared(engine::Device& device) { return device.global<Shared>(); }

Purchaser* Purchaser::instance(engine::Device& device) { return engine::Instance<Purchaser>::get(device); }

// --- creation ---

void Purchaser::awake() {
  for (std::string_view id : kHiddenCards)
    if (engine::GameObject* card = cardOf(id)) card->setActive(false);
  if (engine::GameObject* card = cardOf("2diamonds")) card->setActive(diamondPackageEnabled);
  // The card switches above run for each Purchaser that awakes; everything below is for the one
  // that claims the instance.
  if (!engine::Instance<Purchaser>::claim(this)) return;
  // A store that was set beforehand is kept.
  if (!store) {
    try {
      store = &platform::store::DesktopStore::of(device());
    } catch (const std::exception& e) {
      // The game goes on without a store: `store` stays null, initPurchaser then declines, and
      // buying stops at the IsInitialized test.
      log().error("Purchaser: no store on this device: {}", e.what());
    }
  }
  // The restore button is the App Store's.
  if (engine::GameObject* restore = restorePurchasesButton.get())
    restore->setActive(store && store->kind() == platform::store::StoreKind::AppStore);
  // Comes after the cards are switched on or off, because the layout counts active cards only.
  layOutCards();

  screens::StoreWindow::install(device(), *this);
}

void Purchaser::onDestroy() {
  // Only the claiming component installed itself as the store window, so only that one removes
  // itself.
  if (!engine::Instance<Purchaser>::holds(device(), this)) return;
  screens::StoreWindow::remove(device(), this);
}

screens::PurchaserVisibality Purchaser::currentPurchaserVisibalityState() const {
  return shared(device()).currentPurchaserVisibalityState;
}

engine::GameObject* Purchaser::cardOf(std::string_view packId) const {
  const size_t i = packIndex(packId);
  // Null for an unknown id and for a card the scene does not have; callers test for it.
  return i < kPacks ? packageCards[i].get() : nullptr;
}

// The cards that are on stand in rows of four, the rows centred both ways, in the order of the packs.
void Purchaser::layOutCards() {
  constexpr size_t kPerRow = 4;
  constexpr float kCardWidth = 240, kCardHeight = 232, kGap = 22;
  // Hidden cards and cards without a rectangle are left out, so they leave no gap in the rows.
  std::vector<engine::RectTransform*> shown;
  for (const auto& card : packageCards)
    if (engine::GameObject* c = card.get(); c && c->activeSelf())
      if (auto* rect = c->getComponent<engine::RectTransform>()) shown.push_back(rect);
  // Rounded up: 6 cards give (6 + 3) / 4 = 2 rows, and no cards give 0, so the loop does not run.
  const size_t rows = (shown.size() + kPerRow - 1) / kPerRow;
  for (size_t i = 0; i < shown.size(); ++i) {
    // The last row may be short. With 6 cards, row 1 holds min(4, 6 - 4) = 2.
    const size_t row = i / kPerRow, inRow = std::min(kPerRow, shown.size() - row * kPerRow);
    // Measured from the middle of the card's own row, with a pitch of 240 + 22 = 262. A full row
    // starts at -1.5 * 262 = -393; a row of two stands at -131 and 131.
    const float x = (static_cast<float>(i % kPerRow) - (static_cast<float>(inRow) - 1) / 2) * (kCardWidth + kGap);
    // The first row is the highest. Two rows with a pitch of 232 + 22 = 254 stand at 127 and -127.
    const float y = ((static_cast<float>(rows) - 1) / 2 - static_cast<float>(row)) * (kCardHeight + kGap);
    screens::UiBuilder::place(&shown[i]->gameObject(), screens::UiBuilder::centered({x, y}, {kCardWidth, kCardHeight}));
  }
}

// --- the store's set-up ---

bool Purchaser::IsInitialized() const {
  const Shared& s = shared(device());
  return s.m_StoreController && s.m_StoreExtensionProvider;
}

void Purchaser::initPurchaser() {
  // Does nothing when the store is set up or a set-up is on its way, so repeated logins start one
  // set-up at a time. After a failed one the next call tries again.
  if (shared(device()).m_StoreController || initialising_) return;
  if (!store) {
    log().warn("Purchaser: no store to set up; ruby packs cannot be bought");
    return;
  }
  // Raised before the routine starts, because a second call can come during its delay.
  initialising_ = true;
  startRoutine(initialisation());
}

engine::Routine Purchaser::initialisation() {
  co_await engine::Wait::seconds(kInitialisationDelaySeconds);
  if (IsInitialized()) {
    // Set up meanwhile: nothing more to do.
    co_await engine::Wait::frame();
    initialising_ = false;
    co_return;
  }
  std::vector<platform::store::ProductDefinition> products;
  const bool apple = store->kind() == platform::store::StoreKind::AppStore;
  for (std::string_view id : kSetUpOrder) {
    // The pack is used without a null test, so each id in kSetUpOrder has to exist in kRubyPacks.
    const account::RubyPack* pack = account::rubyPack(id);
    const std::string_view storeId = apple ? pack->apple : pack->googlePlay;
    // A pack with no id for this kind of store is not offered there.
    if (!storeId.empty()) products.push_back({std::string(pack->id), std::string(storeId)});
  }
  // One listener serves all set-up attempts of this component.
  if (!events_) events_ = std::make_shared<StoreEvents>(device(), *this);
  log().info("Purchaser: setting up the store ({}) with {} ruby packs", toString(store->kind()), products.size());
  // The routine ends here with initialising_ still raised; OnInitialized or OnInitializeFailed
  // lowers it when the store reports.
  store->initialize(std::move(products), events_);
}

void Purchaser::OnInitialized(const std::vector<Product>& products) {
  initialising_ = false;
  Shared& s = shared(device());
  // Both pointers name the same store object. IsInitialized requires both, so they are set
  // together.
  s.m_StoreController = store;
  s.m_StoreExtensionProvider = store;
  auto find = [&](std::string_view id) -> const Product* {
    for (const auto& p : products)
      if (p.id == id) return &p;
    return nullptr;
  };
  // This pack's currency code is written in front of all the prices; if the store does not list
  // the pack, the code is empty.
  const Product* reference = find("15diamonds");
  const std::string currency = reference ? reference->isoCurrencyCode : std::string();
  auto price = [&](std::string_view id) {
    const size_t i = packIndex(id);
    const Product* p = find(id);
    // A pack the store does not sell keeps the text it had. A price of 4.5 in EUR is written as
    // "EUR 4.50".
    if (i < kPacks && p && p->availableToPurchase)
      screens::UiBuilder::setText(priceTexts[i], fmt::format("{} {:.2f}", currency, p->localizedPrice));
  };
  price("1diamond");
  price("2diamonds");
  // The 2-ruby pack is offered in some currencies only, and only where the store sells it.
  const Product* two = find("2diamonds");
  diamondPackageEnabled = two && two->availableToPurchase &&
                          std::find(kTwoRubyCardCurrencies.begin(), kTwoRubyCardCurrencies.end(), currency) !=
                              kTwoRubyCardCurrencies.end();
  if (engine::GameObject* card = cardOf("2diamonds")) card->setActive(diamondPackageEnabled);
  for (std::string_view id : kSetUpOrder)
    if (id != "1diamond" && id != "2diamonds") price(id);
  // The 2-ruby card may just have appeared or gone, which changes the rows.
  layOutCards();
  log().info("Purchaser: the store is set up; prices in {}{}", currency, diamondPackageEnabled ? " (with the 2-ruby pack)" : "");
}

void Purchaser::OnInitializeFailed(const std::string& error) {
  initialising_ = false;
  log().warn("Purchaser: the store could not be set up ({}); the next login tries again", error);
}

// --- buying ---

void Purchaser::BuyConsumable(const std::string& ChosenPackage) {
  if (ChosenPackage.empty()) return;
  screens::ClickSound::play(device());
  // An unknown pack name gets the click sound and nothing more; an empty name gets neither.
  if (account::rubyPack(ChosenPackage)) BuyProductID(ChosenPackage);
}

void Purchaser::BuyProductID(const std::string& productId) {
  if (!IsInitialized()) {
    log().info("Purchaser: {} not bought: the store is not set up", productId);
    return;
  }
  log().info("Purchaser: buying {}", productId);
  // Marks the purchase as running until a failure report or the end of the validation. Meanwhile
  // onApplicationPause does not send the player back to the menu.
  iAmMakingAPurchase = true;
  screens::LoadingUIManager::showIAPLoadingScreen(device());
  // The outcome comes later through StoreEvents, as ProcessPurchase or OnPurchaseFailed.
  shared(device()).m_StoreController->purchase(productId);
}

void Purchaser::OnPurchaseFailed(const std::string& product, PurchaseFailure failureReason) {
  log().info("Purchaser: the purchase of {} failed: {}", product, toString(failureReason));
  iAmMakingAPurchase = false;
  screens::LoadingUIManager::hideIAPLoadingScreen(device());
}

void Purchaser::RestorePurchases() {
  if (!IsInitialized() || shared(device()).m_StoreExtensionProvider->kind() != platform::store::StoreKind::AppStore) return;
  // The callback captures the logger and not this component, so it can run after the Purchaser is
  // gone.
  shared(device()).m_StoreExtensionProvider->restoreTransactions([log = device().logger()](bool ok, std::string message) {
    log->info("Purchaser: restoring purchases: {}", ok ? "done" : message);
  });
}

// An empty name stands for nobody signed in; ProcessPurchase and validationRequest both test for
// it.
std::string Purchaser::userName() const {
  account::UserInformationManager* d = driverOf(device());
  return d && d->userInformation ? d->userInformation->userName : std::string();
}

void Purchaser::ProcessPurchase(const Purchase& args) {
  // Falls back to this component's own store when the shared controller is not set.
  platform::store::Store* s = shared(device()).m_StoreController ? shared(device()).m_StoreController : store;
  const account::RubyPack* pack = account::rubyPack(args.productId);
  if (!pack) {
    log().warn("Purchaser: a purchase of {}, which is no ruby pack; nothing is credited", args.productId);
    iAmMakingAPurchase = false;
    screens::LoadingUIManager::hideIAPLoadingScreen(device());
    // Finished even though nothing is credited, since an unfinished purchase would be handed over
    // again.
    s->finishTransaction(args.transactionId);
    return;
  }
  // One receipt waits in the stored settings at a time. The same purchase handed over again is
  // already kept; another one stays with the store (which hands it over again) until the
  // waiting receipt has its answer. Without a player it cannot be credited yet either.
  engine::Settings& settings = device().settings();
  const std::string name = userName();
  std::string waiting;
  if (settings.hasKey(kStoredReceipt)) {
    try {
      // A stored text that does not read leaves `waiting` empty, so it does not block this
      // purchase and is overwritten below.
      waiting = account::ServerRequestMessageIAP::fromJson(settings.getString(kStoredReceipt)).receipt;
    } catch (const account::ProtocolError&) {
    }
  }
  if (!waiting.empty() && waiting == args.receipt) {
    log().info("Purchaser: transaction {} is kept already", args.transactionId);
    // The saved copy already carries this purchase, so the store can let go of it; no second
    // validation starts.
    s->finishTransaction(args.transactionId);
    return;
  }
  if (!waiting.empty() || name.empty()) {
    log().warn("Purchaser: transaction {} stays with the store for now ({})", args.transactionId,
               name.empty() ? "no player is signed in" : "another receipt waits for its answer");
    // The transaction is deliberately not finished here. The flag makes deleteStoredReceipt ask
    // the store for it again once the waiting receipt is gone.
    purchaseDeferred_ = true;
    iAmMakingAPurchase = false;
    screens::LoadingUIManager::hideIAPLoadingScreen(device());
    return;
  }
  account::ServerRequestMessageIAP message;
  message.username = name;
  message.amountOfRubies = pack->rubies;
  message.receipt = args.receipt;
  const std::string json = message.toJson();
  // Saved before validation starts and before the transaction is finished: if the game ends in
  // between, the receipt is still there for the next login.
  settings.setString(kStoredReceipt, json);
  if (!settings.save()) log().error("Purchaser: the receipt of {} could not be saved", args.transactionId);
  log().info("Purchaser: {} bought (transaction {}); validating its receipt", pack->id, args.transactionId);
  validateReceipt(json, false);
  // Does not wait for the server's answer, because from here on the saved receipt stands for the
  // purchase.
  s->finishTransaction(args.transactionId);
}

// --- validation ---

// An earlier validation (its request and its time-out) ends here; the store's set-up, which the
// login starts just before, goes on.
void Purchaser::validateReceipt(const std::string& receiptString, bool revalidatingAReceipt) {
  // At most one validation is followed at a time, so two answers for the same receipt are not both
  // handled.
  stopValidation();
  validation_.push_back(startRoutine(validationRequest(receiptString, revalidatingAReceipt)));
}

void Purchaser::stopValidation() {
  // The list can hold two routines, the request and its time-out; both are stopped.
  for (engine::RoutineHandle h : validation_) stopRoutine(h);
  validation_.clear();
}

void Purchaser::deleteStoredReceipt() {
  engine::Settings& settings = device().settings();
  if (!settings.hasKey(kStoredReceipt)) return;
  // The key goes before the refresh below. Otherwise ProcessPurchase would find a waiting receipt
  // and put the purchase off again.
  settings.deleteKey(kStoredReceipt);
  settings.save();
  // A purchase left with the store meanwhile comes over now.
  if (purchaseDeferred_ && IsInitialized()) {
    // Lowered before the refresh, so that a purchase put off again during it can raise the flag
    // anew.
    purchaseDeferred_ = false;
    shared(device()).m_StoreController->refreshPurchases();
  }
}

void Purchaser::finishAuthentication(bool revalidatingAReceipt) {
  // Only a login waits for the validation before it lets the player in; on a first attempt the
  // player is already playing.
  if (!revalidatingAReceipt) return;
  if (account::UserInformationManager* d = driverOf(device())) d->playerAutherized("");
}

// No final answer: the receipt stays. At login the no-connectivity notice shows; on a first
// attempt the game-server connection is closed, so the next login sends the receipt again.
void Purchaser::noFinalAnswer(bool revalidatingAReceipt, const char* internalMsg) {
  if (revalidatingAReceipt) {
    // Queued instead of called directly. The driver is looked up when the call runs, so one that
    // is gone by then is passed over.
    account::UserInformationManager::Enqueue(device(), [&device = device()] {
      if (auto* d = driverOf(device)) d->cannotConnectToServer();
    });
    return;
  }
  if (account::UserInformationManager* d = driverOf(device()); d && d->asyncClient) d->asyncClient->closeConnection(internalMsg);
  screens::LoadingUIManager::hideIAPLoadingScreen(device());
}

void Purchaser::timedOut(bool revalidatingAReceipt) {
  // The flags are lowered here because validationRequest returns on an aborted request without
  // touching them.
  validatingReceipt = false;
  iAmMakingAPurchase = false;
  noFinalAnswer(revalidatingAReceipt, "receipt validation - request timed out");
}

// Both parameters are taken by value: the routine outlives the call that started it, and a
// reference to the caller's string could dangle after the first co_await. Each way out either
// deletes the receipt and lets a waiting login go on, or keeps it and goes through noFinalAnswer.
engine::Routine Purchaser::validationRequest(std::string receiptString, bool revalidatingAReceipt) {
  validatingReceipt = true;
  // A stored text that is no receipt message can never be validated: it is dropped.
  try {
    (void)account::ServerRequestMessageIAP::fromJson(receiptString);
  } catch (const account::ProtocolError& e) {
    log().error("Purchaser: the stored receipt does not read ({}); it is dropped", e.what());
    validatingReceipt = false;
    deleteStoredReceipt();
    // Without a readable receipt there is nothing to wait for, so a login that was held up goes
    // on.
    finishAuthentication(revalidatingAReceipt);
    co_return;
  }
  const std::string url = device().config().string("client.receipt_url");
  if (url.empty()) {
    log().error("Purchaser: no receipt validation endpoint is configured (client.receipt_url)");
    validatingReceipt = iAmMakingAPurchase = false;
    // A missing address says nothing about the receipt, so it is kept as it is after a failed
    // request.
    noFinalAnswer(revalidatingAReceipt, "there was an error when trying to validate a recipt - first time making the purchase");
    co_return;
  }
  std::shared_ptr<engine::WebRequest> request = engine::WebClient::of(device()).post(url, {{"rec", receiptString}});
  // The time-out runs as a second routine beside the request. Its handle joins validation_ so that
  // stopValidation ends both.
  validation_.push_back(startRoutine(account::WebRequestTimeOut::after(
      request, kValidationTimeoutSeconds, log(), [this, revalidatingAReceipt] { timedOut(revalidatingAReceipt); })));
  co_await request;
  // The answer is here: the time-out ends.
  stopValidation();
  if (request->result() == engine::WebRequest::Result::Aborted) co_return;  // the time-out reports it
  validatingReceipt = false;
  iAmMakingAPurchase = false;
  // A failed request leaves open whether the server saw the receipt, so it is kept and sent again
  // later.
  if (!request->succeeded()) {
    log().warn("Purchaser: receipt validation at {} failed: {}", url, request->error());
    noFinalAnswer(revalidatingAReceipt, "there was an error when trying to validate a recipt - first time making the purchase");
    co_return;
  }
  account::ServerRequestMessageIAP answer;
  try {
    answer = account::ServerRequestMessageIAP::fromJson(request->text());
  } catch (const account::ProtocolError& e) {
    log().warn("Purchaser: the receipt validation answer does not read: {}", e.what());
    // An answer that does not read settles nothing either, and the receipt stays.
    noFinalAnswer(revalidatingAReceipt, "receipt validation - received an exception while parsing string received from the server");
    co_return;
  }
  // Takes down the loading screen that BuyProductID put up; at login it is left alone.
  if (!revalidatingAReceipt) screens::LoadingUIManager::hideIAPLoadingScreen(device());
  // A readable answer that says "not validated" is final: sending the same receipt again is given
  // up.
  if (!answer.validated) {
    log().info("Purchaser: the receipt was not credited ({}); it is dropped", answer.error);
    deleteStoredReceipt();
    finishAuthentication(revalidatingAReceipt);
    co_return;
  }
  account::UserInformationManager* driver = driverOf(device());
  // Read again after the wait, since another player may have signed in meanwhile. A name that is
  // not empty also proves that the driver and its record exist, so both are used below without a
  // test.
  const std::string name = userName();
  if (answer.error.empty() && !name.empty() && answer.username == name) {
    deleteStoredReceipt();
    // The server has added them to its record already: only the total changes here.
    driver->userInformation->ruby += answer.amountOfRubies;
    log().info("Purchaser: {} rubies credited to {} ({} now)", answer.amountOfRubies, name, driver->userInformation->ruby);
    finishAuthentication(revalidatingAReceipt);
    co_return;
  }
  // Reached when the receipt is valid but the answer carries an error or names someone other than
  // the current player; nothing is added and the receipt stays stored.
  log().warn("Purchaser: the receipt is kept for later: {}",
             answer.error.empty() ? "the answer names another player" : answer.error);
  noFinalAnswer(revalidatingAReceipt, "receipt validation - an error has occured while adding the gem to DB");
}

// --- the window ---

bool Purchaser::getMoreDiamondsCanvasTakesInput() const {
  const engine::CanvasGroup* g = getMoreDiamondsCanvas.get();
  return g && screens::CanvasFade::takesInput(*g);
}

namespace {
// Null when there is no network manager or it has no camera; the window then opens and closes
// without touching one.
engine::Camera* mainCamera(engine::Device& device) {
  rooms::zelvanNetworkManager* m = rooms::zelvanNetworkManager::instance(device);
  return m ? m->mainCamera.get() : nullptr;
}
bool carStoreActive(engine::Device& device) {
  rooms::zelvanNetworkManager* m = rooms::zelvanNetworkManager::instance(device);
  engine::GameObject* store = m ? m->carStoreGameObject.get() : nullptr;
  return store && store->activeInHierarchy();
}
}  // namespace

void Purchaser::showGetMoreDiamondsGUIEvent() {
  engine::CanvasGroup* window = getMoreDiamondsCanvas.get();
  // A window that already takes input is open, so a second tap changes nothing. The exit below
  // makes the opposite test.
  if (!window || screens::CanvasFade::takesInput(*window)) return;
  screens::ClickSound::play(device());
  screens::LoadingUIManager::showIAPLoadingScreen(device());
  screens::CanvasFade::showNow(*window);
  if (engine::Camera* camera = mainCamera(device())) camera->setEnabled(false);
  // Starts the wait that stepWindow ends; until then the loading screen lies over the window.
  timer = 0;
  shared(device()).currentPurchaserVisibalityState = Visibality::GoingToBeVisibal;
  // Comes after the state change, which is one of the two conditions for writing the window's
  // totals, so the window opens with current numbers.
  writeTotals();
  log().info("Purchaser: the ruby store opens");
}

void Purchaser::exitGetMoreDiamondsGUIEvent() {
  engine::CanvasGroup* window = getMoreDiamondsCanvas.get();
  if (!window || !screens::CanvasFade::takesInput(*window)) return;
  screens::LoadingUIManager::showIAPLoadingScreen(device());
  // With the car store up the main camera stays off; otherwise the one switched off on opening
  // comes back.
  if (!carStoreActive(device()))
    if (engine::Camera* camera = mainCamera(device())) camera->setEnabled(true);
  screens::ClickSound::play(device());
  window->alpha = 0;
  screens::CanvasFade::takeInput(*window, false);
  // Asks for a sync on closing. If it keeps the driver busy, stepWindow holds the loading screen
  // until it is done.
  if (account::UserInformationManager* d = driverOf(device())) d->syncWhileInGameplay(false);
  timer = 0;
  shared(device()).currentPurchaserVisibalityState = Visibality::GoingToBeNotVisible;
  log().info("Purchaser: the ruby store closes");
}

// The window's steps wait for the game server to be idle, 15 s at the most.
void Purchaser::stepWindow() {
  // A reference, so the assignment below changes the state the whole device shares.
  Visibality& state = shared(device()).currentPurchaserVisibalityState;
  if (state != Visibality::GoingToBeVisibal && state != Visibality::GoingToBeNotVisible) return;
  account::UserInformationManager* d = driverOf(device());
  const bool busy = d && d->currentRequest() != account::Request::None;
  // Only busy steps count. With a fixed step of 0.02 s the 15 s limit is reached after about 750
  // of them; with no driver, or an idle one, the wait ends at the first step.
  if (busy) timer += device().time().fixedDeltaTime();
  if (busy && timer < kWindowWaitSeconds) return;
  screens::LoadingUIManager::hideIAPLoadingScreen(device());
  // Both transitions end here, each in its own resting state, and the test at the top then skips
  // further steps.
  state = state == Visibality::GoingToBeVisibal ? Visibality::visibal : Visibality::NotVisibal;
  timer = 0;
}

void Purchaser::writeTotals() {
  account::UserInformationManager* d = driverOf(device());
  if (!d || !d->userInformation) return;
  const auto& record = *d->userInformation;
  // The window's own texts are written while it is open or opening, not while it is hidden.
  if (getMoreDiamondsCanvasTakesInput() || shared(device()).currentPurchaserVisibalityState == Visibality::GoingToBeVisibal) {
    screens::UiBuilder::setText(coinText, std::to_string(record.coin));
    screens::UiBuilder::setText(rubyText, std::to_string(record.ruby));
  }
  rooms::zelvanNetworkManager* town = rooms::zelvanNetworkManager::instance(device());
  if (!town) return;
  const auto& flags = rooms::zelvanNetworkManager::shared(device());
  // The town's ruby text is written in two cases: the player is in play with no full-screen window
  // up, or is not spawned yet and the car store is showing.
  if ((flags.playerSpwaned && !flags.iSThereAWindowOnAfullScreenMode) || (!flags.playerSpwaned && carStoreActive(device())))
    screens::UiBuilder::setText(town->gameplayDiamondsTextbox, std::to_string(record.ruby));
}

void Purchaser::fixedUpdate() {
  // Steps the state first, so the totals are written for the state that holds after this step.
  stepWindow();
  writeTotals();
}

// Sent to the background in the town: back to the menu, unless the store's own window did it.
void Purchaser::onApplicationPause(bool pause) {
  if (!pause || iAmMakingAPurchase) return;
  // Outside the town there is nothing to leave, so a pause is ignored there.
  if (!screens::CrossRoadsSceneHolder::active(device())) return;
  if (screens::TownExit* exit = screens::TownExit::of(device())) exit->moveToLandingScene(false);
  else log().warn("Purchaser: the town has no way back to the menu");
}

}  // namespace shop
