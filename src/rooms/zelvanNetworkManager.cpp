/*
 * Takes the player from the service connection to a spawned avatar in a shared room, and back to
 * the menu. Enabling the object connects with a ticket; the service's reports then lead through
 * master, lobby and room, where game mode 2 joins or creates a random room and mode 1 leaves the
 * choice to the browser. Joining shares the player's properties, then timed routines make car and
 * avatar, set the cameras and raise playerSpwaned, the shared flag that most steps check. A lost
 * connection runs resetPlayMode, which clears this state and swaps the town for the landing scene.
 */
#include "rooms/zelvanNetworkManager.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "account/ShopLink.h"
#include "catalog/TarvexProductClasses.h"
#include "catalog/TarvexProducts.h"
#include "driving/FillGasTank.h"
#include "driving/SmoothFollowCSharp.h"
#include "driving/TarvexCameraLookAround.h"
#include "driving/lookAround.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Utf8.h"
#include "engine/core/ContentFields.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/gui/Gui.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "platform/realtime/NetworkView.h"
#include "platform/realtime/RealtimeClient.h"
#include "platform/text/ArabicShaper.h"
#include "rooms/AccountLink.h"
#include "rooms/ChatManager.h"
#include "rooms/SwearWords.h"
#include "screens/CrossRoadsSceneHolder.h"
#include "screens/LandingSceneHolder.h"
#include "screens/QuitOnEscapeOrBack.h"
#include "screens/SoundManager.h"
#include "screens/StoreWindow.h"
#include "screens/TownExit.h"
#include "screens/TownState.h"
#include "strings/zelvan_strings.h"
#include "strings/zelvan_strings_loader.h"

namespace rooms {

using engine::Vec2;
using engine::Vec3;

namespace {

// The backdrop viewpoints: positions, and rotations as Euler angles in degrees.
constexpr std::array<Vec3, 6> kCameraPositions = {Vec3{2908.4f, 3.4f, 1420.9f}, Vec3{6360, 2, 680},
                                                   Vec3{3042.7f, 2, 436},       Vec3{3127.5f, 12.4f, 1538.3f},
                                                   Vec3{2908.4f, 3.4f, 1420.9f}, Vec3{2798.04f, 2.99f, 1035.61f}};
// Entry i belongs to entry i of the positions. Angles need not lie within one turn: 448.7286 is
// 360 + 88.7286, so the last view has a heading of 88.7286 degrees.
constexpr std::array<Vec3, 6> kCameraRotations = {Vec3{0, -19, 0},
                                                   Vec3{0, -53.7289f, 0},
                                                   Vec3{0, 65.6516f, 0},
                                                   Vec3{0.1881f, 33.1699f, 1.8755f},
                                                   Vec3{0.1881f, 41.5227f, 1.8755f},
                                                   Vec3{0, 448.7286f, 0}};

// The class of a car product sits directly below allCars_1.
bool isCar(const catalog::TarvexProduct& p) { return p.parentClassName() == catalog::allCars_1::classInfo().name; }

// Null entries are skipped before a comma is added, so they leave no gap: "3-1-2-1", null,
// "3-6-2-1" gives "3-1-2-1,3-6-2-1". playerCharacterSetUp::dressFromIds splits this format on the
// other devices, so the separator has to change in both places.
std::string joinIds(const std::vector<zelvanNetworkManager::ProductPtr>& products) {
  std::string ids;
  for (const auto& p : products) {
    if (!p) continue;
    if (!ids.empty()) ids += ',';
    ids += p->productID;
  }
  return ids;
}

// The town's state as the screens and the driving controls read it.
class RoomManagerTownState : public screens::TownState {
 public:
  // Holds only the device and looks everything up at each call, so there is no copy of the state
  // to go stale and no tie to one manager object.
  explicit RoomManagerTownState(engine::Device& device) : device_(device) {}
  bool roomServiceConnectedAndReady() const override {
    return realtime::RealtimeClient::of(device_).connectedAndReady();
  }
  bool inRoom() const override { return realtime::RealtimeClient::of(device_).inRoom(); }
  bool playerSpwaned() const override { return zelvanNetworkManager::shared(device_).playerSpwaned; }
  bool iSThereAWindowOnAfullScreenMode() const override {
    return zelvanNetworkManager::shared(device_).iSThereAWindowOnAfullScreenMode;
  }
  int32_t gameMode() const override {
    // Without an account link the mode counts as 2, the random-room mode. onJoinedLobby,
    // fixedUpdate and onGUI use the same fallback; keep them alike.
    const AccountLink* account = AccountLink::of(device_);
    return account ? account->gameMode() : 2;
  }

 private:
  engine::Device& device_;
};

// The players field of a device without an account link.
struct UnlinkedPlayersField {
  std::string text;
};

}  // namespace

// ---- process-wide ---------------------------------------------------------------------------

zelvanNetworkManager::Shared& zelvanNetworkManager::shared(engine::Device& device) { return device.global<Shared>(); }

// Returns a reference, so an edit of the players field writes straight into the account's text, or
// into a per-device fallback when there is no account. The fallback is a separate string: text
// entered there does not move over once an account link exists.
std::string& zelvanNetworkManager::defaultNumberOfPlayers(engine::Device& device) {
  if (AccountLink* account = AccountLink::of(device)) return account->defaultNumberOfPlayers();
  return device.global<UnlinkedPlayersField>().text;
}

zelvanNetworkManager* zelvanNetworkManager::instance(engine::Device& device) {
  return engine::Instance<zelvanNetworkManager>::get(device);
}

realtime::RealtimeClient& zelvanNetworkManager::client() const { return realtime::RealtimeClient::of(device()); }

AccountLink* zelvanNetworkManager::account() const { return AccountLink::of(device()); }

// ---- life cycle ------------------------------------------------------------------------------

void zelvanNetworkManager::configure(const nlohmann::json& s) {
  static const engine::ContentFields<zelvanNetworkManager> fields{{"networkVersion", &zelvanNetworkManager::networkVersion},
                                                                 {"alKingChar", &zelvanNetworkManager::alKingChar},
                                                                 {"carStore", &zelvanNetworkManager::carStorePath}};
  static const engine::ContentFields<RoomBrowser> browserFields{{"roomName", &RoomBrowser::roomName},
                                                                {"connectFailed", &RoomBrowser::connectFailed}};
  fields.read(s, *this);
  browserFields.read(s, browser);
  // Exactly six entries are required because the arrays have a fixed size and
  // moveCameraToRandomViewpoint uses one index for both; another count throws before an entry of
  // the list is read. Each entry is wrapped in a small object because readVec3 takes its vector by
  // key.
  if (s.contains("cameraPositions")) {
    const auto& list = s.at("cameraPositions");
    if (!list.is_array() || list.size() != 6) throw engine::SceneError("\"cameraPositions\" holds six positions");
    for (size_t i = 0; i < 6; ++i) cameraPositions[i] = engine::readVec3(nlohmann::json{{"p", list[i]}}, "p", {});
  }
  if (s.contains("cameraRotations")) {
    const auto& list = s.at("cameraRotations");
    if (!list.is_array() || list.size() != 6) throw engine::SceneError("\"cameraRotations\" holds six rotations");
    for (size_t i = 0; i < 6; ++i) cameraRotations[i] = engine::readVec3(nlohmann::json{{"r", list[i]}}, "r", {});
  }
}

void zelvanNetworkManager::awake() {
  // An array that is all zeros here counts as not configured and takes the built-in viewpoints.
  // Positions and rotations are decided separately, so content that replaces one of them is paired
  // by index with the built-in other.
  if (cameraPositions == std::array<Vec3, 6>{}) cameraPositions = kCameraPositions;
  if (cameraRotations == std::array<Vec3, 6>{}) cameraRotations = kCameraRotations;
  browser.attach(device());
  // A second manager stops here: it has viewpoints and an attached browser, but installs no town
  // state or back handler and looks up no cameras. Whatever must exist once per device belongs
  // below this line.
  if (!engine::Instance<zelvanNetworkManager>::claim(this)) return;
  // What the loading indicator and the driving controls read of the town.
  screens::TownState::install(device(), std::make_shared<RoomManagerTownState>(device()));
  characters::AvatarRespawn::install(device(), *this);
  // The connection is kept for a minute while the application is in the background; the lobby
  // is joined by this manager, not by the service.
  client().setBackgroundTimeout(60);
  networkVersionLobby = networkVersion;
  mainCamera = getComponent<engine::Camera>();
  mainCameraAudioListener = getComponent<engine::AudioListener>();
  mainCameraNetworkView = getComponent<realtime::NetworkView>();
  cameraSmoothFollowComponent = getComponent<driving::SmoothFollowCSharp>();
  // The camera can carry more than one orbit component; the one not marked for the car shop is
  // kept, and onEnable and onDisable switch it off.
  for (driving::lookAround* orbit : gameObject().getComponents<driving::lookAround>())
    if (!orbit->isThisCarShopCamera) lookAroundClothesShopComponent = orbit;
  chatManagerComponent = getComponent<ChatManager>();
  if (!carStorePath.empty())
    if (engine::GameObject* town = gameObject().parent()) carStoreGameObject = town->find(carStorePath);
  // The back key before the player is in the town (the browser, the nearest room on its way)
  // goes back to the menu.
  engine::Device* d = &device();
  // The handler captures the device and looks the manager up on each press, so it holds no pointer
  // to a manager that may be gone. It returns true only after it has started the way back; once
  // the player is spawned, or while a full-screen window is open, it returns false.
  backHandler_ = screens::QuitOnEscapeOrBack::addBackHandler(*d, [d] {
    zelvanNetworkManager* m = instance(*d);
    const Shared& s = shared(*d);
    if (!m || !m->gameObject().activeInHierarchy() || s.playerSpwaned || s.iSThereAWindowOnAfullScreenMode) return false;
    m->log().info("room manager: the back key takes the player back to the menu");
    m->moveToLandingScene(true);
    return true;
  });
}

void zelvanNetworkManager::start() {
  if (engine::GameObject* sound = world().find("soundManager")) clickingSound = sound->getComponent<engine::AudioSource>();
  browser.start();
  if (client().nickname().empty()) shared(device()).playerSpwaned = false;
}

void zelvanNetworkManager::onEnable() {
  // The listener goes in before connectToService so that the first reports find it; listening_
  // keeps it from being added twice.
  if (!listening_) {
    client().addListener(this);
    listening_ = true;
  }
  connectToService();
  shared(device()).iSThereAWindowOnAfullScreenMode = false;
  setCarStoreActive(false);
  moveCameraToRandomViewpoint();
  if (auto* orbit = lookAroundClothesShopComponent.get()) orbit->setEnabled(false);
  // This is the starting point for update(): entering the town while offline is not a loss, only a
  // later change from reachable to unreachable is.
  reachable_ = device().internetReachable();
}

// Puts the camera and the shared flags back to their state outside a room, so the next onEnable
// starts from the backdrop and the on-foot camera distances. The connection itself is not touched;
// ending it is the work of leaveRoomForLandingScene.
void zelvanNetworkManager::onDisable() {
  if (listening_) {
    if (auto* c = realtime::RealtimeClient::find(device())) c->removeListener(this);
    listening_ = false;
  }
  browser.searchInputString.clear();
  moveCameraToRandomViewpoint();
  shared(device()).closeWindows.invoke();
  shared(device()).playerSpwaned = false;
  driving::FillGasTank::isInsideGasStation(device()) = false;
  if (auto* follow = cameraSmoothFollowComponent.get())
    follow->lerpCamToPosition(driving::SmoothFollowCSharp::kOnFootDistance, driving::SmoothFollowCSharp::kOnFootCollisionDistance,
                              driving::SmoothFollowCSharp::kOnFootHeight);
  if (auto* orbit = lookAroundClothesShopComponent.get()) orbit->setEnabled(false);
  if (auto* strip = driving::TarvexCameraLookAround::instance(device())) strip->x = 0;
  // fixedUpdate switches this listener off while playerSpwaned is set; the flag was cleared above,
  // so the listener can come back on here.
  if (auto* l = mainCameraAudioListener.get()) l->setEnabled(true);
}

void zelvanNetworkManager::onDestroy() {
  // Only the instance that passed the claim in awake registered a back handler, so only that one
  // removes it.
  if (engine::Instance<zelvanNetworkManager>::holds(device(), this))
    screens::QuitOnEscapeOrBack::removeBackHandler(device(), backHandler_);
  if (listening_)
    if (auto* c = realtime::RealtimeClient::find(device())) c->removeListener(this);
  listening_ = false;
}

void zelvanNetworkManager::connectToService() {
  // Nothing to do while connected or connecting (or while a ticket is on its way).
  const realtime::ClientState state = client().state();
  // awaitingTicket_ covers the time in which the client still reports Disconnected although a
  // ticket has been asked for; without it onEnable, onLeftLobby and the reconnect routine could
  // each start another request.
  if ((state != realtime::ClientState::Uninitialized && state != realtime::ClientState::Disconnected) || awaitingTicket_)
    return;
  AccountLink* a = account();
  if (!a) {
    log().warn("room manager: no account link, so no identity ticket: the room service will turn the connection away");
    client().connect(networkVersion);
    return;
  }
  // The room service takes the player's name from the account server's ticket alone: ask for a
  // fresh one for every connection.
  awaitingTicket_ = true;
  // The answer may come after this manager is destroyed, hence the Ref instead of a raw pointer.
  // awaitingTicket_ is cleared before the active check, so an answer that arrives after the town
  // was left does not block the next connection. If the town was left and entered again meanwhile,
  // this same answer makes the connection.
  a->requestRoomTicket([self = engine::Ref<zelvanNetworkManager>(this)](const std::string& ticket) {
    zelvanNetworkManager* m = self.get();
    if (!m) return;
    m->awaitingTicket_ = false;
    if (!m->gameObject().activeInHierarchy()) return;  // the town was left meanwhile
    if (ticket.empty()) m->log().warn("room manager: no identity ticket; the room service will turn the connection away");
    m->client().setIdentityTicket(ticket);
    m->client().connect(m->networkVersion);
  });
}

void zelvanNetworkManager::setRatesAndNickname() {
  auto& c = client();
  c.setSendRate(10);
  c.setSerializationRate(10);
  if (AccountLink* a = account()) c.setNickname(a->userName());
}

void zelvanNetworkManager::joinLobby() { client().joinLobby(networkVersionLobby); }

// ---- connection and lobby --------------------------------------------------------------------

void zelvanNetworkManager::onConnected() { setRatesAndNickname(); }

void zelvanNetworkManager::onConnectedToMaster() {
  setRatesAndNickname();
  joinLobby();
}

void zelvanNetworkManager::onLeftLobby() {
  // Leaving the lobby while the connection is still up needs nothing here; a new connection is
  // asked for only when it is gone.
  if (!client().connected()) connectToService();
}

void zelvanNetworkManager::onJoinedLobby() {
  AccountLink* a = account();
  // Mode 2 goes straight for a random room, and if there is none to join, onJoinRandomFailed
  // creates one. In mode 1 the player stays in the lobby while the browser is shown.
  if (!shared(device()).playerSpwaned && (a ? a->gameMode() : 2) == 2) client().joinRandomRoom();
}

void zelvanNetworkManager::createRandomRoom() {
  // Both ends are included, so the number runs from 1 to 9998. If the service turns the creation
  // down, for instance because the name is taken, onCreateRoomFailed comes back here for a new
  // draw.
  std::uniform_int_distribution<int> number(1, 9998);
  realtime::RoomOptions options;
  options.open = true;
  options.visible = true;
  options.publishUserId = true;
  options.maxPlayers = kRandomRoomPlayers;
  client().createRoom(kRandomRoomPrefix + std::to_string(number(random_)), options, networkVersionLobby);
}

void zelvanNetworkManager::onJoinRandomFailed(realtime::Reason) { createRandomRoom(); }

void zelvanNetworkManager::onCreateRoomFailed(realtime::Reason) {
  // The attempt that the progress showed is over, so it goes back to 0. The reason is not looked
  // at: whatever the failure, a random room is tried next.
  browser.progress = 0;
  createRandomRoom();
}

void zelvanNetworkManager::fixedUpdate() {
  auto& c = client();
  auto& s = shared(device());
  AccountLink* a = account();
  const int32_t mode = a ? a->gameMode() : 2;
  // An exception ends just this step. The state name is stored only after the lobby request, so if
  // that request throws, the next step still sees a change and tries again.
  try {
    // A change into connected-to-master is also heard as a report; both join the lobby.
    const std::string state = c.stateName();
    if (state != connectionStateDetailedHolder && c.state() == realtime::ClientState::ConnectedToMaster) {
      setRatesAndNickname();
      joinLobby();
    }
    connectionStateDetailedHolder = state;

    // Back in the lobby without a room: ask again.
    if (!s.playerSpwaned && mode == 2 && c.state() == realtime::ClientState::JoinedLobby) c.joinRandomRoom();

    if (!s.playerSpwaned && !s.iSThereAWindowOnAfullScreenMode && mode == 1) browser.fixedStep(device().time().deltaTime());

    // Once spawned, the avatar's own listener hears the town.
    if (s.playerSpwaned)
      if (auto* l = mainCameraAudioListener.get()) l->setEnabled(false);
  } catch (const std::exception& e) {
    log().error("room manager: {}", e.what());
  }
}

void zelvanNetworkManager::update() {
  if (auto* input = device().subsystem<engine::Input>()) browser.scrollByTouch(*input, device().time().deltaTime());
  // Losing the internet leaves the room as a failure. Asked once per loss: the menu it leads to
  // needs no second request, and each request writes the stored settings.
  const bool reachable = device().internetReachable();
  // The argument false marks an exit the player did not ask for, so resetPlayMode later tells the
  // account that the connection was lost. Comparing with the previous value fires on the change
  // alone: true, false, false leaves once.
  if (!reachable && reachable_) moveToLandingScene(false);
  reachable_ = reachable;
}

void zelvanNetworkManager::onApplicationPause(bool paused) {
  auto& s = shared(device());
  if (paused) {
    s.playerPausedThegame = true;
    // Saved now because a mobile system may end an application in the background without giving it
    // another chance.
    device().settings().save();
    return;
  }
  s.playerPausedThegame = false;
  // Back in the foreground, a room that survived the pause is simply played on. Without one the
  // player goes to the landing scene, which is switched on before the town is switched off.
  if (!client().inRoom()) {
    s.closeWindows.invoke();
    s.playerSpwaned = false;
    if (engine::GameObject* landing = screens::LandingSceneHolder::GameObjectInstance(device())) landing->setActive(true);
    if (engine::GameObject* town = screens::CrossRoadsSceneHolder::GameObjectInstance(device())) town->setActive(false);
  }
}

// ---- in a room -------------------------------------------------------------------------------

void zelvanNetworkManager::onJoinedRoom() {
  // This comes first because it chooses equippedCar, which spwanPlayer reads when the routine gets
  // there, and because it publishes the clothes list from which other devices dress this avatar
  // when it is made.
  setPlayerProp();
  startRoutine(waitForOtherPlayersSpawn({0, 3, 0}, engine::identityQuat()));
  if (AccountLink* a = account()) postGeneralChatNotice(constructJoinedLeftRooomMsg(true, a->userName()));
}

void zelvanNetworkManager::onPlayerEnteredRoom(const realtime::Player& p) {
  postGeneralChatNotice(constructJoinedLeftRooomMsg(true, p.nickname));
}

void zelvanNetworkManager::onPlayerLeftRoom(const realtime::Player& p) {
  postGeneralChatNotice(constructJoinedLeftRooomMsg(false, p.nickname));
}

void zelvanNetworkManager::postGeneralChatNotice(const std::string& notice) {
  // The chat's general channel shows it on this device only.
  log().info("Chat notice: {}", notice);
  if (ChatManager* chat = chatManagerComponent.get()) chat->sendChatMessage(chatChannel::general, notice, "");
}

// The order follows the language: English puts the name before the phrase, Arabic puts the phrase
// first. The text is built in the member generalChatMsgSB and returned as a copy, so the next
// notice does not change one already handed out.
std::string zelvanNetworkManager::constructJoinedLeftRooomMsg(bool joinedRoom, const std::string& username) {
  const auto& strings = strings::zelvan_strings::of(device());
  const bool arabic = strings::zelvan_strings_loader::isArabic(device());
  generalChatMsgSB.clear();
  if (joinedRoom) {
    generalChatMsgSB = arabic ? strings.joinedRoom + username : username + " " + strings.joinedRoom;
  } else {
    generalChatMsgSB = arabic ? strings.leftRoom + " " + username : username + " " + strings.leftRoom;
  }
  return generalChatMsgSB;
}

// ---- losing the connection -------------------------------------------------------------------

void zelvanNetworkManager::onDisconnected(realtime::DisconnectCause) { connectionLost(); }
void zelvanNetworkManager::onFailedToConnect(realtime::DisconnectCause) { connectionLost(); }
void zelvanNetworkManager::onConnectionFailed(realtime::DisconnectCause) { connectionLost(); }

void zelvanNetworkManager::connectionLost() {
  resetPlayMode();
  engine::GameObject* town = screens::CrossRoadsSceneHolder::GameObjectInstance(device());
  if (town && town->activeInHierarchy() && gameObject().activeInHierarchy()) startRoutine(reConnectCoroutine());
}

engine::Routine zelvanNetworkManager::reConnectCoroutine() {
  co_await engine::Wait::seconds(1);
  connectToService();
}

void zelvanNetworkManager::callShowGetMoreDiamondsGuiEvent() {
  if (screens::StoreWindow* store = screens::StoreWindow::of(device())) store->showGetMoreDiamondsGUIEvent();
  else log().warn("The ruby store is not in this scene");
}

// Can run with the room or the connection already gone, so optional objects are checked before use
// and leaveRoom is called only while in a room.
void zelvanNetworkManager::resetPlayMode() {
  auto& s = shared(device());
  if (auto* cam = mainCamera.get()) cam->setEnabled(true);
  // The town's camera hears the backdrop again (the avatar's listener goes with the avatar).
  if (auto* l = mainCameraAudioListener.get()) l->setEnabled(true);
  s.iSThereAWindowOnAfullScreenMode = false;
  s.closeWindows.invoke();
  moveCameraToRandomViewpoint();
  // The closeWindows listeners ran in between, so the flag is cleared again in case one of them
  // set it.
  s.iSThereAWindowOnAfullScreenMode = false;
  if (auto* cam = mainCamera.get()) cam->setEnabled(true);
  setCarStoreActive(false);
  s.playerSpwaned = false;
  driving::FillGasTank::isInsideGasStation(device()) = false;
  auto& c = client();
  if (c.inRoom()) c.leaveRoom();
  if (AccountLink* a = account()) {
    a->setGameMode(2);
    a->syncWhileInGameplay(false);
  }
  // The request flag tells a wanted exit from a lost connection. leaveRoomForLandingScene sets it
  // and this branch uses it up; when it is not set, the account is told of the loss. If it stayed
  // set, the next real loss would pass for a wanted exit.
  if (s.playerRequestedToGoToLandingScene) {
    s.playerRequestedToGoToLandingScene = false;
  } else if (AccountLink* a = account()) {
    a->connectionToServerWasLost();
  }
  if (engine::GameObject* landing = screens::LandingSceneHolder::GameObjectInstance(device())) landing->setActive(true);
  if (engine::GameObject* town = screens::CrossRoadsSceneHolder::GameObjectInstance(device())) town->setActive(false);
}

void zelvanNetworkManager::leaveRoomForLandingScene(engine::Device& device, bool triggeredByPlayer) {
  auto& s = shared(device);
  // Set before leaveRoom and disconnect, because the report that leads to resetPlayMode, where the
  // flag is read, follows from those calls.
  if (triggeredByPlayer) s.playerRequestedToGoToLandingScene = true;
  auto& c = realtime::RealtimeClient::of(device);
  if (c.inRoom()) c.leaveRoom();
  c.disconnect();
  s.playerSpwaned = false;
  if (engine::GameObject* landing = screens::LandingSceneHolder::GameObjectInstance(device)) landing->setActive(true);
  // The town goes off when the disconnect is reported; with no connection to end there is no
  // report, so the reset runs now (else both roots would stay on and the request flag stay set).
  if (c.state() != realtime::ClientState::Disconnecting) {
    if (zelvanNetworkManager* manager = instance(device)) manager->connectionLost();
    else if (engine::GameObject* town = screens::CrossRoadsSceneHolder::GameObjectInstance(device)) town->setActive(false);
  }
}

void zelvanNetworkManager::moveToLandingScene(bool triggeredByPlayer) {
  // An installed TownExit takes over the exit; the other branch has to save the settings itself
  // before it leaves.
  if (screens::TownExit* exit = screens::TownExit::of(device())) {
    exit->moveToLandingScene(triggeredByPlayer);
  } else {
    device().settings().save();
    leaveRoomForLandingScene(device(), triggeredByPlayer);
  }
}

void zelvanNetworkManager::moveCameraToRandomViewpoint() {
  // The distribution includes both ends, hence size() - 1, which gives the indexes 0 to 5. Using
  // one index for both arrays keeps each position with its rotation.
  std::uniform_int_distribution<size_t> pick(0, cameraPositions.size() - 1);
  const size_t i = pick(random_);
  transform().setPosition(cameraPositions[i]);
  transform().setEulerAngles(cameraRotations[i]);
}

void zelvanNetworkManager::setCarStoreActive(bool active) {
  if (engine::GameObject* store = carStoreGameObject.get()) store->setActive(active);
}

// ---- shared properties and spawning ----------------------------------------------------------

zelvanNetworkManager::ProductPtr zelvanNetworkManager::starterCar() const {
  auto* registry = catalog::TarvexProducts::instance(device());
  if (!registry) return nullptr;
  // Takes the first car in registry order that is marked as default. Without a registry or a match
  // the result is null, which callers have to check.
  for (const auto& p : registry->list)
    if (p && isCar(*p) && p->productGameobjectStruct.isDefualt) return p;
  return nullptr;
}

void zelvanNetworkManager::setPlayerProp() {
  AccountLink* a = account();
  // Has to outlive the reference below, which binds to it when there is no account or no equipped
  // list.
  std::vector<ProductPtr> none;
  const std::vector<ProductPtr>& equipped = a && a->equipedProducts() ? *a->equipedProducts() : none;
  equippedCar = nullptr;
  for (const auto& p : equipped)
    if (p && isCar(*p)) {
      equippedCar = p;
      break;
    }
  if (!equippedCar) {
    // The account keeps one car equipped; a record without one drives the starter car.
    equippedCar = starterCar();
    log().warn("room manager: no car among the equipped products; using the starter car");
  }
  realtime::Properties props;
  // Each join publishes 0, so the player's place in the ranked player list starts anew in every
  // room.
  props["drift"] = realtime::Value(int32_t{0});
  props["equippedCar"] = realtime::Value(equippedCar ? equippedCar->productID : std::string());
  props["equipedProductsString"] = realtime::Value(joinIds(equipped));
  client().setLocalPlayerProperties(props);
}

// Searches for a spot without a car. Called with the start (2770, 1411) and the limits 2800 and
// 1339, x takes 2770, 2780, 2790 and 2800, and z goes from 1411 down to 1339 in steps of 8: 4
// columns by 10 rows, 40 spots. When all are occupied, the last one, (2800, 1339), is returned all
// the same.
engine::Vec3 zelvanNetworkManager::testNewPoint(float xAddition, float zAddition, float xStartingPoint,
                                                float zStartingPoint, float xCoordLimit, float zCoordLimit) {
  auto& physics = engine::Physics::of(device());
  // Brings the colliders up to date with objects moved or made since the last physics step, so the
  // overlap test sees cars where they are now.
  physics.syncTransforms();
  // The search walks the grid row by row; each step is the next call of the recursive form
  // (x + 10 along a row; at the row's end x back to the start and z − 8).
  while (true) {
    const Vec3 candidate{xStartingPoint + xAddition, kSpawnTestHeight, zStartingPoint + zAddition};
    bool occupied = false;
    for (engine::Collider* c : physics.overlapSphere(candidate, kSpawnTestRadius)) {
      // A spot is taken when a collider has the tag "iamacar" or its object's name contains
      // "carSeat"; anything else within the sphere does not count.
      if (c->compareTag("iamacar") || c->gameObject().name().find("carSeat") != std::string::npos) {
        occupied = true;
        break;
      }
    }
    if (!occupied) return candidate;
    // The limit is tested before the step, so it is still reached: 2790 is below 2800 and leads to
    // 2800, which then ends the row.
    if (candidate.x < xCoordLimit) {
      xAddition += kSpawnStepX;
    } else if (candidate.z > zCoordLimit) {
      xAddition = 0;
      zAddition += kSpawnStepZ;
    } else {
      return candidate;
    }
  }
}

engine::Routine zelvanNetworkManager::waitForOtherPlayersSpawn(engine::Vec3, engine::Quat) {
  co_await engine::Wait::seconds(3);  // the other players' objects arrive meanwhile
  auto& c = client();
  // Nothing that arrives may run while the player's objects are made: reports wait until the
  // dispatch resumes.
  struct Paused {
    realtime::RealtimeClient& c;
    // Ties the pause to the scope: dispatch resumes when the routine ends, also when testNewPoint
    // or spwanPlayer throws. Do not add a co_await after this object is made, or reports would
    // stay held while the routine waits.
    explicit Paused(realtime::RealtimeClient& client) : c(client) { c.setDispatchPaused(true); }
    ~Paused() { c.setDispatchPaused(false); }
  } paused(c);
  const Vec3 carPosition = testNewPoint(0, 0, 2770, 1411, 2800, 1339);
  // The avatar starts 1.5 units beside the car along x: with the first spot free, the car stands
  // at x 2770 and the avatar at 2768.5.
  spwanPlayer(carPosition, carPosition + Vec3{-1.5f, 0, 0}, engine::identityQuat());
}

void zelvanNetworkManager::spwanPlayer(const Vec3& carPosition, const Vec3& charPosition,
                                       const engine::Quat& playerRotation) {
  auto& s = shared(device());
  // A call for a player already in the town would make another car and avatar, so it ends here.
  // The flag is raised in waitForPlayerSetup, not in this method.
  if (s.playerSpwaned) return;
  driving::FillGasTank::isInsideGasStation(device()) = false;
  auto& c = client();
  engine::GameObject* car = nullptr;
  try {
    if (!equippedCar) throw std::runtime_error("no car is equipped");
    car = c.instantiate(std::string(equippedCar->className()), carPosition, playerRotation);
  } catch (const std::exception& e) {
    log().error("room manager: the equipped car cannot be made: {}", e.what());
    // A missing car, or one that cannot be made, is replaced by the starter car, tried once. If
    // that fails too, playerCar stays empty and the avatar is made all the same, so the player
    // enters the town on foot.
    equippedCar = starterCar();
    if (equippedCar) {
      try {
        car = c.instantiate(std::string(equippedCar->className()), carPosition, playerRotation);
      } catch (const std::exception& e2) {
        log().error("room manager: the starter car cannot be made either: {}", e2.what());
      }
    }
  }
  playerCar = car;
  try {
    player = c.instantiate(alKingChar, charPosition, playerRotation);
  } catch (const std::exception& e) {
    log().error("room manager: the avatar cannot be made: {}", e.what());
    player = nullptr;
  }
  browser.showProgress = false;
  browser.progress = 0;
  startRoutine(waitForPlayerSetup());
  fadeInGamePlaySound();
}

// Relies on the order of the avatar's children: the camera follows child 2, child 1 of child 5 is
// the spine for the first-person view, and children 0 and 1 hold the parts to hide from it.
// Reordering the avatar's content means changing these numbers too.
void zelvanNetworkManager::setUpCameras(engine::GameObject& avatar) {
  if (auto* follow = cameraSmoothFollowComponent.get()) {
    follow->target = avatar.child(2);
    follow->targetCar = false;
    follow->fpsCameraTargetCharacter = &avatar;
    if (engine::GameObject* skeleton = avatar.child(5)) follow->fpsCameraTargetCharacterSpine = skeleton->child(1);
  }
  // The avatar's body and clothes, all their parts, are left out of the first-person view.
  auto layer = [](engine::GameObject* root, auto& self) -> void {
    // A lambda has no name by which to call itself, so it receives itself as the second argument.
    // The null check covers an avatar without that child.
    if (!root) return;
    root->setLayer(kLocalAvatarLayer);
    for (engine::GameObject* c : root->children()) self(c, self);
  };
  layer(avatar.child(0), layer);
  layer(avatar.child(1), layer);
}

engine::Routine zelvanNetworkManager::waitForPlayerSetup() {
  co_await engine::Wait::seconds(1);
  if (engine::GameObject* avatar = player.get()) setUpCameras(*avatar);
  // Raised only after the cameras have their target, because other code acts on it: fixedUpdate
  // silences the camera's listener, onGUI stops drawing, and other players' avatars start to
  // follow changes of clothes.
  shared(device()).playerSpwaned = true;
  if (AccountLink* a = account()) a->setGameMode(2);
  log().info("room manager: the player is spawned in room '{}'",
             client().currentRoom() ? client().currentRoom()->name() : std::string());
}

// Makes the avatar without a car and, unlike spwanPlayer, sets the cameras and raises the flag in
// the same call, with no routine in between.
void zelvanNetworkManager::spwanPlayerOnly(const Vec3& charPosition, const engine::Quat& playerRotation) {
  auto& s = shared(device());
  if (s.playerSpwaned) return;
  driving::FillGasTank::isInsideGasStation(device()) = false;
  auto& c = client();
  if (c.inRoom()) {
    try {
      player = c.instantiate(alKingChar, charPosition, playerRotation);
    } catch (const std::exception& e) {
      log().error("room manager: the avatar cannot be made: {}", e.what());
    }
  }
  browser.showProgress = false;
  browser.progress = 0;
  if (engine::GameObject* avatar = player.get()) setUpCameras(*avatar);
  s.playerSpwaned = true;
  fadeInGamePlaySound();
}

void zelvanNetworkManager::respawnOnFoot(const Vec3& position, const engine::Quat& rotation) {
  // The order matters. The flag goes down first, since spwanPlayerOnly returns at once while it is
  // up. The old avatar is then destroyed through the client, and the reference is emptied so that
  // a failed new avatar cannot leave the cameras on the old one. Position and rotation are
  // captured by value because the call runs later, when the references may no longer be valid.
  shared(device()).playerSpwaned = false;
  if (engine::GameObject* old = player.get(); old && !old->destroyed() && client().inRoom()) client().destroy(old);
  player.reset();
  invoke([this, position, rotation] { spwanPlayerOnly(position, rotation); }, 0);
}

void zelvanNetworkManager::fadeInGamePlaySound() {
  if (screens::SoundManager* sound = screens::SoundManager::Instance(device())) sound->fadInGamePlay(20, 20);
}

// ---- the room browser -----------------------------------------------------------------------

void zelvanNetworkManager::onGUI() {
  auto& s = shared(device());
  AccountLink* a = account();
  // Nor in the car showroom, where the player is not spawned either: its own exit leads back.
  const account::ShopLink* shopLink = account::ShopLink::of(device());
  if (s.playerSpwaned || s.iSThereAWindowOnAfullScreenMode || (shopLink && shopLink->isShopOpen())) return;
  try {
    // The browser follows the window's shape.
    browser.fitScreen();
    if (browser.skin) engine::GUI::setSkin(browser.skin);
    // Until the player is in the town: the way back to the menu, in the browser and while the
    // nearest room is being found alike.
    if (engine::GUI::button(browser.backButtonRect, strings::zelvan_strings::of(device()).backString)) {
      if (clickingSound) clickingSound->play();
      log().info("room manager: the player goes back to the menu before entering the town");
      moveToLandingScene(true);
      // The town is being left, so the browser is not drawn in this pass any more.
      return;
    }
    // In mode 2 the back button is all that shows, as the room is being found without the player's
    // choice.
    if ((a ? a->gameMode() : 2) == 1) browser.draw(networkVersionLobby, networkVersion);
  } catch (const std::exception& e) {
    log().error("room browser: {}", e.what());
  }
}

}  // namespace rooms
