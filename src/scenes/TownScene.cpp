/*
 * Assembles the town's share of the main scene: component types first, then the links kept per
 * device, then the town template with its dashboard, and last the landing menu and the holder
 * objects. build is the entry point and its order matters, because the template's description
 * names types that must already be registered and the dashboard looks up objects the template
 * makes. Button presses reach their scripts through an engine::Ref that is tested at the press.
 * The town's window queries hold no state of their own and ask the managers on each call.
 */
#include "scenes/TownScene.h"

#include <nlohmann/json.hpp>

#include "characters/CharacterComponents.h"
#include "driving/DrivingGround.h"
#include "driving/TownWindows.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/gui/Button.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/Image.h"
#include "engine/gui/Text.h"
#include "rooms/AccountDriverLink.h"
#include "rooms/ChatManager.h"
#include "rooms/KickedPlayerHandler.h"
#include "rooms/PlayerMapManager.h"
#include "rooms/RoomComponents.h"
#include "rooms/ZelvanPlayerList.h"
#include "scenes/KeepAliveObjectHolder.h"
#include "scenes/MainScene.h"
#include "scenes/NetworkGuiScript.h"
#include "scenes/PlayerSettingsManager.h"
#include "scenes/RubyStoreWindow.h"
#include "scenes/UiTownComponents.h"
#include "screens/TarvexAspectRatioDetector.h"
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
  // The listener keeps the Ref instead of a raw pointer and resolves it on each click, so a press
  // after the script is gone does nothing.
  button->onClick.addListener([script, handler] {
    if (NetworkGuiScript* s = script.get()) (s->*handler)();
  });
}

// One layout of the landing menu's room choices and links: the room buttons side by side for
// wide screens (phones), one above the other for narrower ones (tablets). Each stands below a
// holder whose TarvexAspectRatioDetector shows it on the screens it was made for.
void buildLandingLayout(engine::Device& device, engine::GameObject* panel, NetworkGuiScript* script, bool tablet) {
  const strings::zelvan_strings& s = strings::zelvan_strings::of(device);
  const engine::Ref<NetworkGuiScript> ref(script);
  engine::GameObject* holder = B::node(panel, tablet ? "TabletLayout" : "PhoneLayout", B::fill());
  // The two references differ in shape as well as size: 1024 by 768 is 4:3 (1.33), 1280 by 720 is
  // 16:9 (1.78).
  holder->addComponent<screens::TarvexAspectRatioDetector>()->reference = tablet ? engine::Vec2{1024, 768} : engine::Vec2{1280, 720};
  engine::GameObject* layout = B::node(holder, "Layout", B::fill());
  // Both room buttons return their caption text through this one variable, so it has to be stored
  // in the script before the next call overwrites it.
  engine::Text* caption = nullptr;
  // The sizes go with the positions below. On phones the centres are 450 apart and the buttons 420
  // wide, which leaves a gap of 30; on tablets they are 116 apart and 96 high, which leaves 20. A
  // larger button needs its offsets moved too.
  const engine::Vec2 size = tablet ? engine::Vec2{560, 96} : engine::Vec2{420, 84};
  // The nearest room is the quick way in: the bright button, and on tablets the upper one.
  engine::Button* choose = B::button(layout, "chooseRoomButton", s.chooseRoomString,
                                     B::at({0.5f, 1}, tablet ? engine::Vec2{0, -4} : engine::Vec2{-225, 0}, size),
                                     B::kButtonQuiet, &caption, 32);
  (tablet ? script->chooseRoomButtonTextIpad : script->chooseRoomButtonTextIphone) = caption;
  onClick(choose, ref, &NetworkGuiScript::chooseRoomGuiEventButton);
  engine::Button* nearest = B::button(layout, "RandomRoomButton", s.nearestRoomString,
                                      B::at({0.5f, 1}, tablet ? engine::Vec2{0, 112} : engine::Vec2{225, 0}, size),
                                      B::kButton, &caption, 32);
  (tablet ? script->randomRoomButtonTextIpad : script->randomRoomButtonTextIphone) = caption;
  onClick(nearest, ref, &NetworkGuiScript::randomRoomGuiEventButton);
  // The script has a caption field for each layout but only one field for each button. The phone
  // pair fills those, so code that goes through these fields does not reach the tablet buttons.
  if (!tablet) {
    script->chooseRoomButton = choose;
    script->RandomRoomButton = nearest;
  }

  // The maker's pages and the tutorial, in a row below.
  (tablet ? script->visitBrakoraOnIpad : script->visitBrakoraOnIphone) =
      B::text(layout, "visitBrakoraOn", s.visitBrakoraOn, B::at({0.5f, 0}, {0, 64}, {900, 30}), 20, false,
              engine::TextAnchor::MiddleCenter, B::kTextMuted);
  // One row of the table below: object name, caption and the script method that a press calls. A
  // new link needs only a new row, plus a new starting x to keep the row centred.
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
  // Six buttons at a pitch of 150 stand at -375, -225, -75, 75, 225 and 375, symmetric about the
  // middle; at 140 wide they leave gaps of 10. For n links the start is -75 × (n - 1).
  float x = -375;
  for (const Link& l : links) {
    onClick(B::button(layout, l.name, l.label, B::at({0.5f, 0}, {x, 6}, {140, 48}), B::kButtonQuiet, nullptr, 20), ref,
            l.handler);
    x += 150;
  }
}

// The script is added first because both layouts write their captions into it and bind their
// buttons to it. Both layouts are built whatever the screen, and share this one script.
void buildLandingMenu(engine::Device& device, engine::GameObject* panel) {
  auto* script = panel->addComponent<NetworkGuiScript>();
  buildLandingLayout(device, panel, script, false);
  buildLandingLayout(device, panel, script, true);
}

// The town dashboard's settings button, top right; the settings manager opens its window with
// it and shows it while the player is in the town.
void buildSettingsButton(engine::GameObject* town) {
  engine::GameObject* canvas = town->find("TownCanvas");
  engine::GameObject* settingsObject = town->findInDescendants("PlayerSettings");
  auto* settings = settingsObject ? settingsObject->getComponent<PlayerSettingsManager>() : nullptr;
  // Both lookups have to succeed before anything is made, so a town without the canvas or the
  // settings manager simply gets no button, and no half-built panel is left behind.
  if (!canvas || !settings) return;
  engine::GameObject* panel =
      B::node(canvas, "generalGameplayDashbord", screens::Layout{{1, 1}, {1, 1}, {1, 1}, {-24, -24}, {84, 84}});
  settings->settingsButtonGroup = B::hiddenGroup(panel);
  engine::Button* button = B::button(panel, "settingsButton", "", B::fill(), B::kButtonQuiet);
  // The picture is laid over the button and kept out of raycasts, so that a touch on it is
  // answered by the button behind. At 60 within 84 it leaves a border of 12 on each side.
  B::panel(&button->gameObject(), "Gear", B::centered({0, 0}, {60, 60}), engine::Color{1, 1, 1, 1},
           PlayerSettingsManager::icon(PlayerSettingsManager::Icon::Gear))
      ->raycastTarget = false;
  settings->settingsButton = button;
  button->onClick.addListener([ref = engine::Ref<PlayerSettingsManager>(settings)] {
    if (PlayerSettingsManager* m = ref.get()) m->showSettingsGuiEvent();
  });
}

// The town's windows as the cameras read them: the settings window, the player list, the map and
// the clothes shop.
class TownWindowsOfTheTown : public driving::TownWindows {
 public:
  // Keeps a reference to the device, not a copy, so the device has to outlive this object.
  explicit TownWindowsOfTheTown(engine::Device& device) : device_(device) {}
  bool isMapOn() const override { return rooms::PlayerMapManager::shared(device_).isMapOn; }
  bool isSettingOn() const override { return PlayerSettingsManager::shared(device_).isSettingOn; }
  bool isWindowVisible() const override { return rooms::ZelvanPlayerList::shared(device_).isWindowVisible; }
  // The chat may not exist yet; a missing one counts as closed.
  bool isChatOpen() const override {
    const rooms::ChatManager* chat = rooms::ChatManager::instance(device_);
    return chat && chat->windowOpen();
  }
  // The trigger area comes with the town's content, so it can be absent; without it the player
  // counts as outside the shop.
  bool enteredClothesShop() const override {
    const shop::ClothesEnterShopTrigger* area = shop::ClothesEnterShopTrigger::instance(device_);
    return area && area->enteredClothesShop;
  }

 private:
  engine::Device& device_;
};

}  // namespace

// Has to run before any description that names one of these types is built. build calls it each
// time, with no check for an earlier call.
void TownScene::registerComponentTypes() {
  driving::registerDrivingContentTypes();  // the engine's types, the room service's and the cars'
  rooms::registerRoomComponents();
  characters::registerCharacterComponents();
  registerUiTownComponents();
  shop::registerShopComponents();
}

// An implementation that is already installed stays, so building the scene again does not replace
// the object the cameras are reading, and one installed beforehand takes precedence over this one.
void TownScene::installTownWindows(engine::Device& device) {
  if (!driving::TownWindows::of(device)) driving::TownWindows::install(device, std::make_shared<TownWindowsOfTheTown>(device));
}

// Expects the template to be built below town already: the canvas and the settings object are
// looked up by name there.
void TownScene::buildDashboard(engine::Device& device, engine::GameObject* town) {
  buildSettingsButton(town);
  RubyStoreWindow::buildTownCounter(device, town->find("TownCanvas"));
}

void TownScene::build(engine::Device& device) {
  registerComponentTypes();
  // Like the town windows, the two account links are installed only where none is present, so a
  // link set up before the scene is built is kept.
  if (!rooms::AccountLink::of(device))
    rooms::AccountLink::install(device, std::make_shared<rooms::AccountDriverLink>(device));
  if (!account::ShopLink::of(device)) account::ShopLink::install(device, std::make_shared<shop::ShopAccountLink>(device));
  installTownWindows(device);
  if (engine::GameObject* town = MainScene::townRoot(device)) {
    // A one-entry description is enough here: it names the template, and the scene builder makes
    // its content below the town root. The dashboard has to come after it, since the canvas it
    // draws on is part of that content.
    device.scenes().build(nlohmann::json{{"template", "CrossRoadsSceneObjects"}}, town);
    buildDashboard(device, town);
  }
  // The menu does not depend on the town: if either root is missing, the other is still filled.
  if (engine::GameObject* panel = MainScene::networkPanel(device)) buildLandingMenu(device, panel);
  // The menu names the player who kicked this one out of a room, when it shows after the kick.
  if (engine::GameObject* menu = MainScene::menuRoot(device)) menu->addComponent<rooms::KickedPlayerHandler>();
  device.world().createObject("KeepAliveObjectHolder")->addComponent<KeepAliveObjectHolder>();
  device.world().createObject("CarModObjectManager")->addComponent<CarModObjectManager>();
}

}  // namespace scenes
