/*
 * Builds test phones that each hold a whole town, and moves them from the landing screen into it.
 * Making a phone registers component types and car templates, sets up a test account and builds
 * both scenes on that phone's own device. Entering the town then swaps which scene is active, and
 * waiting for the spawn polls a flag that the phone's network manager keeps. The account has to be
 * installed and the scenes built before a phone can enter.
 */
#include "TownHarness.h"

#include <nlohmann/json.hpp>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/gui/GuiSystem.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderSystem.h"
#include "rooms/RoomComponents.h"
#include "rooms/zelvanNetworkManager.h"
#include "shop/TarvexProducts.h"
#include "ui/CrossRoadsSceneHolder.h"
#include "ui/LandingSceneHolder.h"
#include "ui/zelvan_strings_loader.h"

namespace townsupport {

// Scenes name their components by type string, so registration comes before any scene is built. It
// runs again for every phone added, so repeating it must do no harm.
void registerTownComponents() {
  engine::registerRenderComponents();
  engine::registerGuiComponents();
  engine::registerAudioComponents();
  engine::Physics::registerComponentTypes();
  realtime::registerRealtimeComponents();
  rooms::registerRoomComponents();
  engine::ComponentTypes::add<ui::LandingSceneHolder>();
  engine::ComponentTypes::add<ui::CrossRoadsSceneHolder>();
  engine::ComponentTypes::add<shop::TarvexProducts>();
}

// Both cars are the same chassis under different names: each template refers to CarChassis and
// overrides only "name".
void registerTestCars(engine::Device& device) {
  auto& scenes = device.scenes();
  scenes.registerTemplate("CarChassis", nlohmann::json::parse(R"({
    "name": "CarChassis", "tag": "iamacar",
    "components": [ { "type": "NetworkView" },
                    { "type": "Rigidbody", "mass": 1200, "isKinematic": true },
                    { "type": "BoxCollider", "center": [0, 0.7, 0], "size": [1.8, 1.4, 4.4] } ],
    "children": [ { "template": "CarSeats" } ] })"));
  for (const char* car : {kStarterCar, kOtherCar})
    scenes.registerTemplate(car, nlohmann::json{{"template", "CarChassis"}, {"name", car}});
}

rooms::zelvanNetworkManager& TownPhone::manager() const {
  return *town->find("Main Camera")->getComponent<rooms::zelvanNetworkManager>();
}

bool TownPhone::spawned() const { return rooms::zelvanNetworkManager::shared(device()).playerSpwaned; }

// A destroyed object can still be listed among the world's roots, so it is filtered out here.
std::vector<engine::GameObject*> TownPhone::roots(const std::string& name) const {
  std::vector<engine::GameObject*> out;
  for (engine::GameObject* g : device().world().roots())
    if (!g->destroyed() && g->name() == name) out.push_back(g);
  return out;
}

TownPhone& TownHarness::addTownPhone(const std::string& name, const std::vector<std::string>& equippedIds) {
  registerTownComponents();
  auto p = std::make_unique<TownPhone>();
  p->phone = &addPhone(name);
  engine::Device& device = *p->phone->device;
  p->logger = device.logger();
  // Capturing starts before the systems and scenes are set up, so their log lines are kept too.
  p->log = std::make_unique<engine::LogCapture>(*p->logger);
  engine::Physics::of(device);
  engine::GuiSystem::of(device);
  ui::zelvan_strings_loader::load(device);
  registerTestCars(device);

  device.world().createObject("TarvexProducts")->addComponent<shop::TarvexProducts>();
  auto* registry = shop::TarvexProducts::instance(device);
  p->account = std::make_shared<TestAccount>();
  p->account->name = name;
  // An id the registry does not know is skipped silently. The comma keeps both pushes under the
  // if, so whatever is equipped is also owned.
  for (const auto& id : equippedIds)
    if (auto product = registry->pList.find(id)) p->account->equipped.push_back(product), p->account->bought.push_back(product);
  rooms::AccountLink::install(device, p->account);

  p->landing = device.scenes().build(nlohmann::json{{"name", "Landing"}, {"components", {{{"type", "LandingSceneHolder"}}}}});
  engine::GameObject* holder = device.scenes().build(nlohmann::json{{"template", "CrossRoads"}});
  p->town = holder->find("CrossRoadsSceneObjects");
  townPhones_.push_back(std::move(p));
  return *townPhones_.back();
}

void TownHarness::enterTown(TownPhone& p, int32_t gameMode) {
  // The mode is set before the town is activated, so anything that starts with the town already
  // finds it.
  p.account->setGameMode(gameMode);
  p.town->setActive(true);
  p.landing->setActive(false);
}

// All the phones must be spawned in the same check; an empty list passes.
bool TownHarness::untilSpawned(const std::vector<TownPhone*>& phones, double wallSeconds) {
  return until([&] { return std::all_of(phones.begin(), phones.end(), [](TownPhone* p) { return p->spawned(); }); },
               wallSeconds);
}

}  // namespace townsupport
