/*
 * Builds phones that hold a whole town on top of the room harness, then moves them through
 * entering, tapping and waiting. The two ways to add a phone differ in where the device and its
 * client come from; both end in setUpTown, which installs the account, the links and the object
 * tree. Entering is a separate step that sets the game mode and swaps the menu root for the town
 * root. The overridden step() moves the base harness first and the windowed devices after it.
 */
#include "support/TownHarness.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "account/ShopLink.h"
#include "catalog/TarvexProducts.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/gui/GuiSystem.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderSystem.h"
#include "rooms/zelvanNetworkManager.h"
#include "scenes/MainScene.h"
#include "scenes/TownScene.h"
#include "screens/CrossRoadsSceneHolder.h"
#include "screens/LandingSceneHolder.h"
#include "shop/ShopAccountLink.h"
#include "strings/zelvan_strings_loader.h"

namespace townsupport {

// setUpTown calls this for each phone before it builds anything from descriptions, so registering
// the same type again has to be harmless.
void registerTownComponents() {
  scenes::TownScene::registerComponentTypes();
  // The main scene makes these in code; the harness builds them from descriptions.
  engine::ComponentTypes::add<screens::LandingSceneHolder>();
  engine::ComponentTypes::add<screens::CrossRoadsSceneHolder>();
  engine::ComponentTypes::add<catalog::TarvexProducts>();
}

rooms::zelvanNetworkManager& TownPhone::manager() const {
  // Needs a town that is already built, with a Main Camera that carries the manager.
  return *town->find("Main Camera")->getComponent<rooms::zelvanNetworkManager>();
}

bool TownPhone::spawned() const { return rooms::zelvanNetworkManager::shared(device()).playerSpwaned; }

// World roots come first in the result, then direct children of the town; deeper objects are not
// searched. Objects already marked destroyed are left out.
std::vector<engine::GameObject*> TownPhone::roots(const std::string& name) const {
  std::vector<engine::GameObject*> out;
  for (engine::GameObject* g : device().world().roots())
    if (!g->destroyed() && g->name() == name) out.push_back(g);
  if (town)
    for (engine::GameObject* g : town->children())
      if (!g->destroyed() && g->name() == name) out.push_back(g);
  return out;
}

TownPhone& TownHarness::addTownPhone(const std::string& name, const std::vector<std::string>& equippedIds,
                                     const std::function<void(realtime::ClientSettings&)>& tweak) {
  auto p = std::make_unique<TownPhone>();
  p->phone = &addPhone(name, tweak);
  p->dev = p->phone->device.get();
  p->client = p->phone->client;
  p->name = name;
  setUpTown(*p, equippedIds);
  // The list holds pointers, so the reference returned here stays good when later phones make the
  // list grow.
  townPhones_.push_back(std::move(p));
  return *townPhones_.back();
}

TownPhone& TownHarness::addWindowedPhone(const std::string& name, const std::vector<std::string>& equippedIds,
                                         int width, int height, const std::string& language) {
  engine::DeviceOptions o;
  o.name = name;
  o.dataDir = windowedDir_ / name;
  o.manualClock = true;
  o.headless = false;
  o.ioThreads = 1;
  o.screen.width = width;
  o.screen.height = height;
  o.systemLanguage = language;
  // The harness owns the device and the TownPhone only points to it. The phone list is declared
  // after this one, so it is destroyed first and no TownPhone outlives its device.
  windowed_.push_back(std::make_unique<engine::Device>(std::move(o)));
  engine::Device& device = *windowed_.back();
  engine::RenderSystem::of(device).setCaptureFrames(true);
  realtime::ClientSettings settings;
  settings.port = port();
  // A window's frame can take seconds on a loaded machine (drawn without a graphics card): the
  // connection keeps the service's own time-outs.
  auto p = std::make_unique<TownPhone>();
  p->dev = &device;
  p->client = &realtime::RealtimeClient::install(device, settings);
  p->client->setNickname(name);
  p->name = name;
  setUpTown(*p, equippedIds);
  townPhones_.push_back(std::move(p));
  return *townPhones_.back();
}

void TownHarness::setUpTown(TownPhone& p, const std::vector<std::string>& equippedIds) {
  registerTownComponents();
  engine::Device& device = *p.dev;
  p.logger = device.logger();
  // The capture works on the logger held just above. Members are destroyed in reverse order, so
  // log goes before logger.
  p.log = std::make_unique<engine::LogCapture>(*p.logger);
  engine::Physics::of(device);
  engine::GuiSystem::of(device);
  strings::zelvan_strings_loader::load(device);

  device.world().createObject("TarvexProducts")->addComponent<catalog::TarvexProducts>();
  // The registry component must be in the world before this lookup, and the equipped ids below are
  // resolved through it.
  auto* registry = catalog::TarvexProducts::instance(device);
  p.account = std::make_shared<TestAccount>();
  p.account->name = p.name;
  // An id the registry does not know is passed over without a failure. A known one counts as both
  // equipped and bought.
  for (const auto& id : equippedIds)
    if (auto product = registry->pList.find(id)) p.account->equipped.push_back(product), p.account->bought.push_back(product);
  // One TestAccount is installed under both interfaces, so the town and the driving side see the
  // same mode, coins and products.
  rooms::AccountLink::install(device, p.account);
  driving::PlayerAccount::install(device, p.account);
  scenes::TownScene::installTownWindows(device);  // as the game's town does
  account::ShopLink::install(device, std::make_shared<shop::ShopAccountLink>(device));

  p.landing = device.scenes().build(nlohmann::json{
      {"name", "Landing"}, {"components", {{{"type", "LandingSceneHolder"}}, {{"type", "KickedPlayerHandler"}}}}});
  // As the main scene holds the town: the holder, and the town root below it.
  engine::GameObject* holder = device.world().createObject("CrossRoadsSceneHolder");
  // The holder is off while the town is built below it and the link is filled in, so it is
  // switched on only when complete.
  holder->setActive(false);
  p.town = device.scenes().build(nlohmann::json{{"template", "CrossRoadsSceneObjects"}}, holder);
  holder->addComponent<screens::CrossRoadsSceneHolder>()->gameObjectLinked = p.town;
  holder->setActive(true);
}

void TownHarness::addTownDashboard(TownPhone& p) {
  scenes::MainScene::buildTownCanvas(p.device(), p.town);
  scenes::TownScene::buildDashboard(p.device(), p.town);
}

void TownHarness::removeTownPhone(TownPhone& p) {
  // A windowed phone has no harness phone, so nothing happens for it. For the others the TownPhone
  // entry stays in the list with its dev and client pointers unchanged; do not go through them
  // after this.
  if (p.phone) {
    removePhone(*p.phone);
    p.phone = nullptr;
  }
}

void TownHarness::step() {
  RoomsHarness::step();
  // A round moves a windowed device by 0.05 s, so 20 rounds make one second on its clock.
  for (auto& d : windowed_) d->step(0.05f);
}

void TownHarness::enterTown(TownPhone& p, int32_t gameMode) {
  // The mode is set before the town root goes on, so whatever starts with the town already reads
  // the right one.
  p.account->setGameMode(gameMode);
  p.town->setActive(true);
  p.landing->setActive(false);
}

bool TownHarness::enterNearestRoom(const std::vector<TownPhone*>& phones) {
  for (TownPhone* p : phones) {
    enterTown(*p, 2);
    // Each phone gets the full default wait of 60 seconds, so three phones may take up to 180. The
    // first one that fails ends the run, and the phones after it never enter.
    if (!untilSpawned({p})) return false;
  }
  stepFor(20);
  return true;
}

bool TownHarness::tap(TownPhone& p, const std::string& pathEnd) {
  engine::GuiSystem& gui = engine::GuiSystem::of(p.device());
  const engine::GuiControl* control = gui.findControlAt(pathEnd);
  if (!control || !gui.tapControl(control->id)) return false;
  stepFor(3);
  return true;
}

bool TownHarness::untilSpawned(const std::vector<TownPhone*>& phones, double seconds) {
  return until([&] { return std::all_of(phones.begin(), phones.end(), [](TownPhone* p) { return p->spawned(); }); },
               seconds);
}

}  // namespace townsupport
