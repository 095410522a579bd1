#include "scenes/MainScene.h"

#include <nlohmann/json.hpp>

#include "account/AccountDriverActions.h"
#include "account/GooglePlayGameServicePanelManager.h"
#include "account/SavePlayerData.h"
#include "account/UserInformationManager.h"
#include "account/UsernameGuiScript.h"
#include "catalog/TarvexProducts.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/gui/Button.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/Image.h"
#include "engine/gui/InputField.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"
#include "engine/render/Camera.h"
#include "scenes/RubyStoreWindow.h"
#include "scenes/PlayerSettingsManager.h"
#include "scenes/TownScene.h"
#include "screens/CrossRoadsSceneHolder.h"
#include "screens/LandingSceneHolder.h"
#include "screens/LoadingUIManager.h"
#include "screens/PopUpCanvas.h"
#include "screens/QuitOnEscapeOrBack.h"
#include "screens/ScreenComponents.h"
#include "screens/SoundManager.h"
#include "screens/ToastNotificationManager.h"
#include "screens/UiBuilder.h"
#include "shop/ShopAccountLink.h"
#include "strings/zelvan_strings.h"

namespace scenes {

using engine::Color;
using engine::GameObject;
using engine::Vec2;
using B = screens::UiBuilder;
using screens::Layout;
using strings::zelvan_strings;

namespace {

// Where the builders leave the places later parts extend.
struct Places {
  engine::Ref<GameObject> menuRoot, townRoot, networkPanel;
};

GameObject* inactiveRoot(engine::Device& device, const std::string& name) {
  GameObject* root = device.world().createObject(name);
  root->setActive(false);
  return root;
}

}  // namespace

void MainScene::registerScene(engine::Device& device) {
  device.scenes().registerScene(kName, [](engine::Device& d) { build(d); });
}

GameObject* MainScene::menuRoot(engine::Device& device) { return device.global<Places>().menuRoot.get(); }
GameObject* MainScene::townRoot(engine::Device& device) { return device.global<Places>().townRoot.get(); }
GameObject* MainScene::networkPanel(engine::Device& device) { return device.global<Places>().networkPanel.get(); }

GameObject* MainScene::buildCamera(engine::Device& device) {
  // The menu's backdrop; the town brings the main camera of play ("Main Camera").
  GameObject* camera = inactiveRoot(device, "Menu Camera");
  camera->transform().setPosition({0, 5, -11});
  camera->transform().lookAt({0, 0.8f, 0});
  camera->addComponent<engine::Camera>()->backgroundColor = Color::rgb(24, 30, 46);
  return camera;
}

GameObject* MainScene::buildProducts(engine::Device& device) {
  GameObject* root = inactiveRoot(device, "TarvexProducts");
  root->addComponent<catalog::TarvexProducts>();
  return root;
}

GameObject* MainScene::buildMenuRoot(engine::Device& device) {
  const zelvan_strings& s = zelvan_strings::of(device);
  GameObject* landing = inactiveRoot(device, "Landing");
  landing->addComponent<screens::LandingSceneHolder>();
  GameObject* canvas = device.world().createObject("MenuCanvas", landing);
  canvas->addComponent<engine::RectTransform>();
  canvas->addComponent<engine::Canvas>()->sortOrder = 0;

  B::panel(canvas, "Background", B::fill(), Color{1, 1, 1, 1},
           B::cardTexture(Color{0.10f, 0.16f, 0.28f, 1}, Color{0.03f, 0.04f, 0.08f, 1}, "menu background"))
      ->raycastTarget = false;
  B::text(canvas, "Title", s.gameName, B::top(-34, 90), 72, true, engine::TextAnchor::MiddleCenter, B::kCardEdge);

  // The room choices; the landing menu's buttons are added here by the rooms part.
  GameObject* network = B::node(canvas, "network_GUI_ROOT", B::at({0.5f, 0}, {0, 150}, {900, 200}));
  device.global<Places>().networkPanel = network;

  // The platform sign-in button, top right.
  GameObject* signIn = B::node(canvas, "googlePlayGameServicePanel", Layout{{1, 1}, {1, 1}, {1, 1}, {-28, -28}, {260, 64}});
  engine::Text* signInCaption = nullptr;
  engine::Button* signInButton = B::button(signIn, "googleLoginButton", s.login, B::fill(), B::kButtonQuiet, &signInCaption, 24);
  auto* panelManager = signIn->addComponent<account::GooglePlayGameServicePanelManager>();
  panelManager->googlePlayGameServicePanel = signIn;
  panelManager->googleLoginButton = signInButton;
  panelManager->googleLoginButtonText = signInCaption;

  // The username screen: a framed card in the middle.
  GameObject* screen = B::node(canvas, "usernameGui_ROOT", B::fill());
  B::panel(screen, "Frame", B::centered({0, -10}, {686, 456}), B::kCardEdge);
  GameObject* card = &B::panel(screen, "Card", B::centered({0, -10}, {680, 450}), B::kCard)->gameObject();
  auto* script = canvas->addComponent<account::UsernameGuiScript>();
  script->signUpTittle = B::text(card, "signUpTittle", s.signUp, B::top(-24, 60), 38, true);
  script->username = B::text(card, "username", s.username, B::top(-96, 36), 24, false, engine::TextAnchor::MiddleCenter,
                             B::kTextMuted);
  engine::Text* placeholder = nullptr;
  script->usernameInputFeild =
      B::inputField(card, "usernameInputFeild", B::at({0.5f, 1}, {0, -140}, {500, 70}), s.inputUsernameHere, 12, &placeholder);
  script->usernameInputFeildTip = placeholder;
  script->usernameTip = B::text(card, "usernameTip", s.usernameTipBottom, B::top(-222, 34), 21, false,
                                engine::TextAnchor::MiddleCenter, B::kTextMuted);
  script->feedbackMessage = B::text(card, "feedbackMessage", "", B::top(-262, 36), 23, false,
                                    engine::TextAnchor::MiddleCenter, B::kTextError);
  engine::Text* enterCaption = nullptr;
  engine::Button* enter = B::button(card, "enterButton", s.enter, B::bottom(0, {300, 72}), B::kButton, &enterCaption, 30);
  script->buttonText = enterCaption;
  enter->onClick.addListener([ref = engine::Ref<account::UsernameGuiScript>(script)] {
    if (auto* sc = ref.get()) sc->newUserGUIButtonEvent();
  });
  script->network_GUI_ROOT = network;
  script->usernameGui_ROOT = screen;
  device.global<Places>().menuRoot = landing;
  return landing;
}

GameObject* MainScene::buildTownRoot(engine::Device& device) {
  GameObject* holder = inactiveRoot(device, "CrossRoadsSceneHolder");
  GameObject* town = device.world().createObject("CrossRoads", holder);
  town->setActive(false);
  holder->addComponent<screens::CrossRoadsSceneHolder>()->gameObjectLinked = town;
  buildTownCanvas(device, town);
  device.global<Places>().townRoot = town;
  return holder;
}

GameObject* MainScene::buildTownCanvas(engine::Device& device, GameObject* town) {
  GameObject* canvas = device.world().createObject("TownCanvas", town);
  canvas->addComponent<engine::RectTransform>();
  canvas->addComponent<engine::Canvas>()->sortOrder = 1;
  // The toast panel; the town's dashboard switcher fades it while a toast shows.
  GameObject* toast = B::node(canvas, "toastNotification", B::at({0.5f, 0}, {0, 140}, {760, 70}));
  B::hiddenGroup(toast);
  toast->addComponent<engine::Image>()->color = Color{0.05f, 0.06f, 0.1f, 0.85f};
  B::text(toast, "toastMesg", "", B::fill(), 26);
  return canvas;
}

GameObject* MainScene::buildPopUps(engine::Device& device) { return screens::PopUpCanvas::build(device); }

GameObject* MainScene::buildLoadingScreen(engine::Device& device) {
  const zelvan_strings& s = zelvan_strings::of(device);
  GameObject* canvas = B::inactiveCanvas(device, "LoadingCanvas", 10);
  auto* loading = canvas->addComponent<screens::LoadingUIManager>();
  GameObject* full = B::node(canvas, "LoadingFullScreenCanvas", B::fill());
  loading->LoadingFullScreenCanvas = B::hiddenGroup(full);
  B::panel(full, "Backdrop", B::fill(), Color{0.02f, 0.03f, 0.06f, 0.82f});
  loading->loadingFullScreenImage = B::panel(full, "Spinner", B::centered({0, 30}, {110, 110}), B::kCardEdge, B::spinnerTexture());
  loading->pleaseWaitText = B::text(full, "pleaseWaitText", s.pleaseWaitString, B::centered({0, -70}, {700, 50}), 30);
  // The town's small indicator: at the top left, right of the ruby counter and above the chat, where
  // no control of the play screen lies under it (at the top right it covered "Players").
  GameObject* small = B::node(canvas, "loadingSmallDashboard", Layout{{0, 1}, {0, 1}, {0, 1}, {260, -100}, {72, 72}});
  loading->loadingSmallDashboard = B::hiddenGroup(small);
  B::panel(small, "Back", B::fill(), Color{0.05f, 0.06f, 0.1f, 0.7f})->raycastTarget = false;
  loading->loadingSmallDashboardImage = B::panel(small, "Spinner", B::centered({0, 0}, {52, 52}), B::kCardEdge, B::spinnerTexture());
  loading->loadingSmallDashboardImage->raycastTarget = false;
  return canvas;
}

GameObject* MainScene::buildSound(engine::Device& device) {
  // The music and the game play's cross-fade, the buttons' click (heard the same in the menu and
  // in the town) and the chat's notification: SoundManager on "soundManager", from its template.
  engine::registerAudioComponents();
  screens::registerScreenComponents();
  return device.scenes().build(nlohmann::json{{"template", "SoundManager"}, {"active", false}});
}

GameObject* MainScene::buildManagers(engine::Device& device) {
  GameObject* root = inactiveRoot(device, "Managers");
  auto* toast = root->addComponent<screens::ToastNotificationManager>();
  if (GameObject* town = townRoot(device))
    if (GameObject* text = town->find("TownCanvas/toastNotification/toastMesg")) toast->toastMesg = text->getComponent<engine::Text>();
  return root;
}

GameObject* MainScene::buildAccountLink(engine::Device& device) {
  GameObject* root = inactiveRoot(device, "AccountLink");
  root->addComponent<account::SavePlayerData>();
  root->addComponent<account::UserInformationManager>();
  return root;
}

void MainScene::build(engine::Device& device) {
  // Every root is made inactive and switched on below in this order, so each component wakes
  // with its references set, and the account driver wakes last.
  std::vector<GameObject*> roots = {buildCamera(device),        buildSound(device),
                                    buildProducts(device),      buildMenuRoot(device),
                                    buildTownRoot(device),      buildPopUps(device),
                                    RubyStoreWindow::build(device), buildLoadingScreen(device),
                                    buildManagers(device),      screens::QuitOnEscapeOrBack::build(device),
                                    buildAccountLink(device)};
  // The player's settings (sound, grip, picture quality) work from the first frame on.
  PlayerSettingsManager::applyStoredSettings(device);
  // The menu's camera is on with the menu root only.
  roots.front()->setParent(menuRoot(device), false);
  TownScene::build(device);
  // The pop-ups' buttons reach the account link; the account link reaches the shop and the ruby store.
  screens::AccountActions::install(device, std::make_shared<account::AccountDriverActions>(device));
  account::ShopLink::install(device, std::make_shared<shop::ShopAccountLink>(device));
  for (GameObject* root : roots) root->setActive(true);
}

}  // namespace scenes
