#include "scenes/TownScene.h"

#include <nlohmann/json.hpp>

#include "characters/CharacterComponents.h"
#include "driving/DrivingGround.h"
#include "driving/TownWindows.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/gui/Button.h"
#include "engine/gui/Text.h"
#include "rooms/AccountDriverLink.h"
#include "rooms/KickedPlayerHandler.h"
#include "rooms/PlayerMapManager.h"
#include "rooms/RoomComponents.h"
#include "rooms/ZelvanPlayerList.h"
#include "scenes/KeepAliveObjectHolder.h"
#include "scenes/MainScene.h"
#include "scenes/NetworkGuiScript.h"
#include "scenes/PlayerSettingsManager.h"
#include "scenes/UiTownComponents.h"
#include "screens/UiBuilder.h"
#include "shop/ClothesEnterShopTrigger.h"
#include "shop/ShopAccountLink.h"
#include "shop/ShopComponents.h"
#include "strings/zelvan_strings.h"

namespace scenes {

using B = screens::UiBuilder;

namespace {

template <class F>
void onClick(engine::Button* button, engine::Ref<NetworkGuiScript> script, F handler) {
  button->onClick.addListener([script, handler] {
    if (NetworkGuiScript* s = script.get()) (s->*handler)();
  });
}

void buildLandingMenu(engine::Device& device, engine::GameObject* panel) {
  const strings::zelvan_strings& s = strings::zelvan_strings::of(device);
  auto* script = panel->addComponent<NetworkGuiScript>();
  const engine::Ref<NetworkGuiScript> ref(script);
  engine::Text* caption = nullptr;
  // The two ways into a room, side by side.
  script->chooseRoomButton = B::button(panel, "chooseRoomButton", s.chooseRoomString, B::at({0.5f, 1}, {-225, 0}, {420, 84}),
                                       B::kButtonQuiet, &caption, 32);
  script->chooseRoomButtonTextIphone = caption;
  onClick(script->chooseRoomButton.get(), ref, &NetworkGuiScript::chooseRoomGuiEventButton);
  script->RandomRoomButton = B::button(panel, "RandomRoomButton", s.nearestRoomString, B::at({0.5f, 1}, {225, 0}, {420, 84}),
                                       B::kButton, &caption, 32);
  script->randomRoomButtonTextIphone = caption;
  onClick(script->RandomRoomButton.get(), ref, &NetworkGuiScript::randomRoomGuiEventButton);

  // The maker's pages and the tutorial, in a row below.
  script->visitBrakoraOnIphone = B::text(panel, "visitBrakoraOn", s.visitBrakoraOn, B::at({0.5f, 0}, {0, 64}, {900, 30}), 20,
                                         false, engine::TextAnchor::MiddleCenter, B::kTextMuted);
  struct Link {
    const char* name;
    const char* label;
    void (NetworkGuiScript::*handler)();
  };
  const Link links[] = {{"ourWebsiteLinkButton", "www", &NetworkGuiScript::ourWebsiteLinkGuiEventButton},
                        {"twitterLinkButton", "Twitter", &NetworkGuiScript::twitterLinkGuiEventButton},
                        {"instagramLinkButton", "Instagram", &NetworkGuiScript::instagramLinkGuiEventButton},
                        {"facebookLinkButton", "Facebook", &NetworkGuiScript::facebookLinkGuiEventButton},
                        {"youTubeLinkButton", "YouTube", &NetworkGuiScript::youTubeLinkGuiEventButton},
                        {"tutorialButton", "?", &NetworkGuiScript::showTutorialView}};
  float x = -375;
  for (const Link& l : links) {
    onClick(B::button(panel, l.name, l.label, B::at({0.5f, 0}, {x, 6}, {140, 48}), B::kButtonQuiet, nullptr, 20), ref,
            l.handler);
    x += 150;
  }
}

// The town's windows as the cameras read them: the settings window, the player list, the map and
// the clothes shop.
class TownWindowsOfTheTown : public driving::TownWindows {
 public:
  explicit TownWindowsOfTheTown(engine::Device& device) : device_(device) {}
  bool isMapOn() const override { return rooms::PlayerMapManager::shared(device_).isMapOn; }
  bool isSettingOn() const override { return PlayerSettingsManager::shared(device_).isSettingOn; }
  bool isWindowVisible() const override { return rooms::ZelvanPlayerList::shared(device_).isWindowVisible; }
  bool enteredClothesShop() const override {
    const shop::ClothesEnterShopTrigger* area = shop::ClothesEnterShopTrigger::instance(device_);
    return area && area->enteredClothesShop;
  }

 private:
  engine::Device& device_;
};

}  // namespace

void TownScene::registerComponentTypes() {
  driving::registerDrivingContentTypes();  // the engine's types, the room service's and the cars'
  rooms::registerRoomComponents();
  characters::registerCharacterComponents();
  registerUiTownComponents();
  shop::registerShopComponents();
}

void TownScene::build(engine::Device& device) {
  registerComponentTypes();
  if (!rooms::AccountLink::of(device))
    rooms::AccountLink::install(device, std::make_shared<rooms::AccountDriverLink>(device));
  if (!account::ShopLink::of(device)) account::ShopLink::install(device, std::make_shared<shop::ShopAccountLink>(device));
  if (!driving::TownWindows::of(device)) driving::TownWindows::install(device, std::make_shared<TownWindowsOfTheTown>(device));
  if (engine::GameObject* town = MainScene::townRoot(device))
    device.scenes().build(nlohmann::json{{"template", "CrossRoadsSceneObjects"}}, town);
  if (engine::GameObject* panel = MainScene::networkPanel(device)) buildLandingMenu(device, panel);
  // The menu names the player who kicked this one out of a room, when it shows after the kick.
  if (engine::GameObject* menu = MainScene::menuRoot(device)) menu->addComponent<rooms::KickedPlayerHandler>();
  device.world().createObject("KeepAliveObjectHolder")->addComponent<KeepAliveObjectHolder>();
  device.world().createObject("CarModObjectManager")->addComponent<CarModObjectManager>();
}

}  // namespace scenes
