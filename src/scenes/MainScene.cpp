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
#include "engine/gui/ScrollRect.h"
#include "engine/gui/Text.h"
#include "engine/render/Camera.h"
#include "scenes/PlayerSettingsManager.h"
#include "scenes/TownScene.h"
#include "screens/CrossRoadsSceneHolder.h"
#include "screens/LandingSceneHolder.h"
#include "screens/LoadingUIManager.h"
#include "screens/QuitOnEscapeOrBack.h"
#include "screens/ScreenComponents.h"
#include "screens/SoundManager.h"
#include "screens/ToastNotificationManager.h"
#include "screens/UiBuilder.h"
#include "screens/popUpManager.h"
#include "strings/zelvan_strings.h"

namespace scenes {

using engine::Color;
using engine::GameObject;
using engine::Vec2;
using B = screens::UiBuilder;
using screens::Layout;
using screens::popUpManager;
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

GameObject* canvasRoot(engine::Device& device, const std::string& name, int sortOrder) {
  GameObject* root = inactiveRoot(device, name);
  root->addComponent<engine::RectTransform>();
  root->addComponent<engine::Canvas>()->sortOrder = sortOrder;
  return root;
}

// A pop-up: a hidden group over the whole screen with a dim backdrop and a framed card.
struct PopUp {
  engine::CanvasGroup* group;
  GameObject* card;
};

PopUp popUp(GameObject* canvas, const std::string& name, Vec2 size = {760, 400}) {
  GameObject* root = B::node(canvas, name, B::fill());
  engine::CanvasGroup* group = B::hiddenGroup(root);
  B::panel(root, "Backdrop", B::fill(), B::kBackdrop);
  B::panel(root, "Frame", B::centered({0, 0}, size + Vec2{6, 6}), B::kCardEdge);
  GameObject* card = &B::panel(root, "Card", B::centered({0, 0}, size), B::kCard)->gameObject();
  return {group, card};
}

engine::Text* description(GameObject* card, const std::string& name, float y, float height = 150, float size = 28) {
  engine::Text* t = B::text(card, name, "", B::top(y, height, 48), size);
  t->wrap = true;
  return t;
}

template <class F>
engine::Button* bound(engine::Button* b, F f) {
  b->onClick.addListener(std::move(f));
  return b;
}

// A button standing on the card's bottom edge, 36 units up.
Layout bottomButton(float x, Vec2 size = {300, 70}) { return B::at({0.5f, 0}, {x, 36}, size); }
Layout closeButton() { return Layout{{1, 1}, {1, 1}, {1, 1}, {-14, -14}, {56, 56}}; }

// The three-dot page indicator with dot `page` (0..2) lit.
std::shared_ptr<engine::Texture> pageIndicator(int page) {
  const int w = 120, h = 24;
  engine::Bitmap b(w, h, Color{1, 1, 1, 0});
  for (int k = 0; k < 3; ++k) {
    const float cx = 20 + 40 * k, cy = h / 2.0f, r = k == page ? 9.0f : 6.0f;
    const Color c = k == page ? B::kCardEdge : Color{0.7f, 0.74f, 0.82f, 0.8f};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) b.setPixel(x, y, c);
  }
  return std::make_shared<engine::Texture>(std::move(b), "tutorial page " + std::to_string(page + 1));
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
  engine::Button* enter = B::button(card, "enterButton", s.enter, bottomButton(0, {300, 72}), B::kButton, &enterCaption, 30);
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
  GameObject* canvas = device.world().createObject("TownCanvas", town);
  canvas->addComponent<engine::RectTransform>();
  canvas->addComponent<engine::Canvas>()->sortOrder = 1;
  // The toast panel; the town's dashboard switcher fades it while a toast shows.
  GameObject* toast = B::node(canvas, "toastNotification", B::at({0.5f, 0}, {0, 140}, {760, 70}));
  B::hiddenGroup(toast);
  toast->addComponent<engine::Image>()->color = Color{0.05f, 0.06f, 0.1f, 0.85f};
  B::text(toast, "toastMesg", "", B::fill(), 26);
  device.global<Places>().townRoot = town;
  return holder;
}

GameObject* MainScene::buildPopUps(engine::Device& device) {
  const zelvan_strings& s = zelvan_strings::of(device);
  GameObject* canvas = canvasRoot(device, "PopUpCanvas", 20);
  auto* m = canvas->addComponent<popUpManager>();
  const engine::Ref<popUpManager> ref(m);
  auto call = [ref](void (popUpManager::*handler)()) {
    return [ref, handler] {
      if (popUpManager* p = ref.get()) (p->*handler)();
    };
  };
  engine::Text* caption = nullptr;

  {  // No connectivity (and disconnected from the server).
    PopUp p = popUp(canvas, "noConectivityPopUp");
    m->noConectivityPopUpCanvasGroup = p.group;
    m->noConnectivityText = description(p.card, "noConnectivityText", -60);
    bound(B::button(p.card, "tryAgainButton", s.tryAgainButtonText, bottomButton(0), B::kButton, &caption),
          call(&popUpManager::tryAgainNoConectivityPopUpGuiEventButton));
    m->tryAgainText = caption;
  }
  {  // Maintenance.
    PopUp p = popUp(canvas, "maintenancePopUp");
    m->maintenanceePopUpCanvasGroup = p.group;
    m->maintenanceDescriptionText = description(p.card, "maintenanceDescriptionText", -60);
    bound(B::button(p.card, "tryAgainButton", s.tryAgainButtonText, bottomButton(0), B::kButton, &caption),
          call(&popUpManager::tryAgainMaintenancePopUpGuiEventButton));
    m->maintenanceTryAgainText = caption;
  }
  {  // Outdated version.
    PopUp p = popUp(canvas, "outdatedVersionPopUp");
    m->outdatedVersionPopUpCanvasGroup = p.group;
    m->outdatedVersionDescription = description(p.card, "outdatedVersionDescription", -60);
    bound(B::button(p.card, "getLatestButton", s.newVersionUpdateButtonString, bottomButton(0), B::kButton, &caption),
          call(&popUpManager::getLatestVersionPopUpGuiEventButton));
    m->getLatestText = caption;
  }
  {  // Same user active.
    PopUp p = popUp(canvas, "sameUserActivePopUp");
    m->sameUserActivePopUpCanvasGroup = p.group;
    m->sameUserActiveUsernameText = B::text(p.card, "sameUserActiveUsernameText", "", B::top(-34, 56), 36, true,
                                            engine::TextAnchor::MiddleCenter, B::kCardEdge);
    m->sameUserActiveDescriptionText = description(p.card, "sameUserActiveDescriptionText", -100, 120);
    bound(B::button(p.card, "tryAgainButton", s.tryAgainButtonText, bottomButton(0), B::kButton, &caption),
          call(&popUpManager::disableSameUserActivePopUpGuiEvent));
    m->sameUserActiveTryAgainText = caption;
  }
  {  // Banned: no way out.
    PopUp p = popUp(canvas, "bannedPopUp", {760, 300});
    m->bannedPopUpCanvasGroup = p.group;
    m->bannedDescriptionText = description(p.card, "bannedDescriptionText", -70, 160);
  }
  {  // Unsupported device: no way out.
    PopUp p = popUp(canvas, "unsupportedDevicePopUp", {760, 300});
    m->unsupportedDeviceCanvasGroup = p.group;
    m->unsupportedDeviceDescriptionText = description(p.card, "unsupportedDeviceDescriptionText", -70, 160);
  }
  {  // Sign-in conflict.
    PopUp p = popUp(canvas, "signInConflictPopUp", {800, 440});
    m->signInConflictPopUpCanvasGroup = p.group;
    m->signInConflictPopUpTittle = B::text(p.card, "signInConflictPopUpTittle", "", B::top(-26, 56), 36, true);
    m->signInConflictDescription = description(p.card, "signInConflictDescription", -96, 110);
    m->signInConflictDescriptionWarning = B::text(p.card, "signInConflictDescriptionWarning", "", B::top(-214, 70), 23,
                                                  false, engine::TextAnchor::MiddleCenter, B::kTextError);
    bound(B::button(p.card, "yesButton", s.yesString, bottomButton(-170, {280, 70}), B::kButton, &caption),
          call(&popUpManager::yesSignInConflictButtonClickedGuiEvent));
    m->signInConflictYes = caption;
    bound(B::button(p.card, "noButton", s.noString, bottomButton(170, {280, 70}), B::kButtonQuiet, &caption),
          call(&popUpManager::noSignInConflictButtonClickedGuiEvent));
    m->signInConflictNo = caption;
    bound(B::button(p.card, "closeButton", "\u00D7", closeButton(), B::kButtonQuiet),
          call(&popUpManager::exitSignInConflictPopupGuiEvent));
  }
  {  // Platform sign-out.
    PopUp p = popUp(canvas, "googleSignOutPopUp");
    m->googleSignOutPopUpCanvasGroup = p.group;
    m->googleSignOutPopUpTittle = B::text(p.card, "googleSignOutPopUpTittle", "", B::top(-26, 56), 36, true);
    m->googleSignOutPopUpDescription = description(p.card, "googleSignOutPopUpDescription", -100, 120);
    bound(B::button(p.card, "yesButton", s.yesString, bottomButton(-170, {280, 70}), B::kButton, &caption),
          call(&popUpManager::yesGoogleSignOutButtonClickGuiEvent));
    m->googleSignOutPopUpYes = caption;
    bound(B::button(p.card, "noButton", s.noString, bottomButton(170, {280, 70}), B::kButtonQuiet, &caption),
          call(&popUpManager::noGoogleSignOutButtonClickGuiEvent));
    m->googleSignOutPopUpNo = caption;
    bound(B::button(p.card, "closeButton", "\u00D7", closeButton(), B::kButtonQuiet),
          call(&popUpManager::noGoogleSignOutButtonClickGuiEvent));
  }
  {  // Kicked out of a room.
    PopUp p = popUp(canvas, "kickedOutPopUp", {760, 300});
    m->kickedOutPopUpCanvasGroup = p.group;
    m->kickedOutDescription = description(p.card, "kickedOutDescription", -70, 160);
    bound(B::button(p.card, "closeButton", "\u00D7", closeButton(), B::kButtonQuiet),
          call(&popUpManager::exitKickedOutPopUpGuiEventButton));
  }
  {  // Information: five lines.
    PopUp p = popUp(canvas, "infoPopUp", {760, 420});
    m->infoPopUpCanvasGroup = p.group;
    for (size_t k = 0; k < popUpManager::kInfoLines; ++k)
      m->infoText[k] = B::text(p.card, "infoText" + std::to_string(k), "", B::top(-40 - 60.0f * k, 56), 26);
    bound(B::button(p.card, "closeButton", "\u00D7", closeButton(), B::kButtonQuiet),
          call(&popUpManager::closeInfoPopUpGuiEvent));
  }
  {  // The tutorial: three pages side by side in a horizontal scroll view.
    PopUp p = popUp(canvas, "tutorialView", {1080, 620});
    m->tutorialViewCanvasGroup = p.group;
    GameObject* view = B::node(p.card, "tutorialScrollRect", B::at({0.5f, 1}, {0, -40}, {1000, 460}));
    view->addComponent<engine::Image>()->color = Color{0, 0, 0, 0.25f};  // takes the drags
    GameObject* content = B::node(view, "Content", Layout{{0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {3000, 0}});
    auto* scroll = view->addComponent<engine::ScrollRect>();
    scroll->horizontal = true;
    scroll->vertical = false;
    scroll->inertia = false;  // the pager glides to a page itself
    scroll->content = content->getComponent<engine::RectTransform>();
    m->tutorialScrollRect = scroll;
    const Color tops[] = {{0.95f, 0.55f, 0.15f, 1}, {0.55f, 0.35f, 0.85f, 1}, {0.15f, 0.65f, 0.60f, 1}};
    const Color bottoms[] = {{0.55f, 0.18f, 0.10f, 1}, {0.22f, 0.12f, 0.45f, 1}, {0.05f, 0.28f, 0.32f, 1}};
    engine::Ref<engine::Text>* titles[] = {&m->tutorialCardOneTitle, &m->tutorialCardTwoTitle, &m->tutorialCardThreeTitle};
    engine::Ref<engine::Text>* texts[] = {&m->tutorialCardOneDescription, &m->tutorialCardTwoDescription,
                                          &m->tutorialCardThreeDescription};
    engine::Ref<engine::Image>* pictures[] = {&m->tutorialOneimage, &m->tutorialTwoimage, &m->tutorialThreeimage};
    for (int k = 0; k < 3; ++k) {
      GameObject* page = B::node(content, "Page" + std::to_string(k + 1), Layout{{0, 0}, {0, 1}, {0, 0.5f}, {1000.0f * k, 0}, {1000, 0}});
      *pictures[k] = B::panel(page, "Picture", Layout{{0, 0}, {0.45f, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}}, Color{1, 1, 1, 1},
                              B::cardTexture(tops[k], bottoms[k], "tutorial card " + std::to_string(k + 1)));
      (*pictures[k])->raycastTarget = false;
      *titles[k] = B::text(page, "Title", "", Layout{{0.45f, 1}, {1, 1}, {0.5f, 1}, {0, -30}, {-40, 60}}, 36, true,
                           engine::TextAnchor::MiddleCenter, B::kCardEdge);
      engine::Text* d = B::text(page, "Description", "", Layout{{0.45f, 0}, {1, 1}, {0.5f, 0.5f}, {0, -40}, {-60, -120}}, 27);
      d->wrap = true;
      *texts[k] = d;
    }
    m->tutorialPageOneImage = pageIndicator(0);
    m->tutorialPageTwoImage = pageIndicator(1);
    m->tutorialPageThreeImage = pageIndicator(2);
    engine::Image* indicator = B::panel(p.card, "tutorialPageIndicatorImage", B::at({0.5f, 0}, {0, 70}, {120, 24}),
                                        Color{1, 1, 1, 1}, m->tutorialPageOneImage);
    indicator->raycastTarget = false;
    m->tutorialPageIndicatorImage = indicator;
    bound(B::button(p.card, "skipOrFinishButton", s.skip, Layout{{1, 0}, {1, 0}, {1, 0}, {-30, 34}, {220, 64}}, B::kButton,
                    &caption),
          call(&popUpManager::disableTutorialView));
    m->skipOrFinishTextbox = caption;
  }
  return canvas;
}

GameObject* MainScene::buildLoadingScreen(engine::Device& device) {
  const zelvan_strings& s = zelvan_strings::of(device);
  GameObject* canvas = canvasRoot(device, "LoadingCanvas", 10);
  auto* loading = canvas->addComponent<screens::LoadingUIManager>();
  GameObject* full = B::node(canvas, "LoadingFullScreenCanvas", B::fill());
  loading->LoadingFullScreenCanvas = B::hiddenGroup(full);
  B::panel(full, "Backdrop", B::fill(), Color{0.02f, 0.03f, 0.06f, 0.82f});
  loading->loadingFullScreenImage = B::panel(full, "Spinner", B::centered({0, 30}, {110, 110}), B::kCardEdge, B::spinnerTexture());
  loading->pleaseWaitText = B::text(full, "pleaseWaitText", s.pleaseWaitString, B::centered({0, -70}, {700, 50}), 30);
  GameObject* small = B::node(canvas, "loadingSmallDashboard", Layout{{1, 1}, {1, 1}, {1, 1}, {-24, -110}, {72, 72}});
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
                                    buildLoadingScreen(device), buildManagers(device),
                                    screens::QuitOnEscapeOrBack::build(device), buildAccountLink(device)};
  // The player's settings (sound, grip, picture quality) work from the first frame on.
  PlayerSettingsManager::applyStoredSettings(device);
  // The menu's camera is on with the menu root only.
  roots.front()->setParent(menuRoot(device), false);
  TownScene::build(device);
  // The pop-ups' buttons reach the account link.
  screens::AccountActions::install(device, std::make_shared<account::AccountDriverActions>(device));
  for (GameObject* root : roots) root->setActive(true);
}

}  // namespace scenes
