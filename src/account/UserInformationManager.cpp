/*
 * Takes the account from start-up into play: version check, connection to the game server,
 * platform sign-in, fetch of the player record, check of a stored receipt, and later the in-play
 * sync. Each stage starts the next from its callback or routine. Reports from other threads go
 * through the device's shared queue, which update() empties, and a start-up timer ends a login
 * that stalls on the way. Status, connection state, request in flight and timer live in one object
 * shared through the device. Generation counters discard reports of a replaced client or a
 * disarmed timer.
 */
#include "account/UserInformationManager.h"

#include <spdlog/spdlog.h>

#include "account/SavePlayerData.h"
#include "account/ShopLink.h"
#include "account/UsernameGuiScript.h"
#include "account/WebRequestTimeOut.h"
#include "account/magicMashroom.h"
#include "catalog/TarvexProducts.h"
#include "engine/base/Config.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/PoolTimer.h"
#include "engine/web/WebClient.h"
#include "platform/gameservices/GameServices.h"
#include "protocol/account/ProtocolError.h"
#include "protocol/account/UserInformationSerializable.h"
#include "protocol/account/VersionNumber.h"
#include "screens/CrossRoadsSceneHolder.h"
#include "screens/LandingSceneHolder.h"
#include "screens/LoadingUIManager.h"
#include "screens/StoreWindow.h"
#include "screens/TownExit.h"
#include "screens/popUpManager.h"

namespace account {

const char* toString(AuthStatus status) {
  switch (status) {
    case AuthStatus::Authenticating: return "Authenticating";
    case AuthStatus::NotAuthenticated: return "NotAuthenticated";
    case AuthStatus::NotInitiziled: return "NotInitiziled";
    case AuthStatus::Conflict: return "Conflict";
    case AuthStatus::SameUserActive: return "SameUserActive";
    case AuthStatus::Authenticated: return "Authenticated";
  }
  return "?";
}

namespace {

// Text of nothing but white space gives an empty string. Otherwise both positions exist: " x " has
// first and last at 1, so one character is kept.
std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n\f\v");
  return text.substr(first, last - first + 1);
}

// Can return null, and the callers test for it: a scene without pop-ups loses the notice, but the
// flow around it goes on.
screens::popUpManager* popUps(engine::Device& device) {
  screens::popUpManager* p = screens::popUpManager::instance(device);
  if (!p) device.log().error("No pop-up manager in the scene: a notice cannot be shown");
  return p;
}

}  // namespace

UserInformationManager* UserInformationManager::instance(engine::Device& device) {
  return engine::Instance<UserInformationManager>::get(device);
}

// Held by the device and not by the driver, so the queue can be reached without a driver instance,
// as the static Enqueue() does.
UserInformationManager::Shared& UserInformationManager::shared(engine::Device& device) {
  return device.global<Shared>();
}

// --- state ---

void UserInformationManager::setAuthenticationStatus(AuthStatus status) {
  AuthStatus& current = shared(device()).authenticationStatus;
  if (current == status) return;
  current = status;
  log().info("authenticationStatus: {}", toString(status));
}

AuthStatus UserInformationManager::authenticationStatus() const { return shared(device()).authenticationStatus; }

// The same socket object is handed to the AsynchronousClient in connect(), so this state is shared
// with the client and is read and written atomically.
ConnectionState UserInformationManager::connectionState() const {
  return shared(device()).socket.currentConnictionState.load();
}

void UserInformationManager::setConnectionState(ConnectionState state) {
  shared(device()).socket.currentConnictionState = state;
}

Request UserInformationManager::currentRequest() const { return shared(device()).socket.currentRequest.load(); }

int32_t UserInformationManager::gameMode() const { return shared(device()).gameMode; }

void UserInformationManager::setGameMode(int32_t mode) { shared(device()).gameMode = mode; }

// --- the queue ---

void UserInformationManager::Enqueue(engine::Device& device, std::function<void()> action) {
  shared(device)._executionQueue.enqueue(std::move(action));
}

void UserInformationManager::Enqueue(std::function<void()> action) { Enqueue(device(), std::move(action)); }

// The queued action holds a Ref and looks the driver up when it runs, so a driver that is gone by
// then is skipped. The routine itself is created at that moment, with the live driver as its
// argument.
void UserInformationManager::EnqueueRoutine(std::function<engine::Routine(UserInformationManager&)> routine) {
  Enqueue([self = engine::Ref<UserInformationManager>(this), routine = std::move(routine)] {
    if (UserInformationManager* d = self.get()) d->startDriverRoutine(routine(*d));
  });
}

// The co_return is what makes this a coroutine; the action runs in one go, without a wait.
engine::Routine UserInformationManager::ActionWrapper(std::function<void()> a) {
  a();
  co_return;
}

engine::RoutineHandle UserInformationManager::startDriverRoutine(engine::Routine routine) {
  // Handles of finished routines are dropped at each start, which keeps the list from growing over
  // a long session.
  std::erase_if(routines_, [this](engine::RoutineHandle h) { return !device().routines().isRunning(h); });
  engine::RoutineHandle h = startRoutine(std::move(routine));
  // A routine that has already ended by the time its start returns has nothing left to stop, so
  // only a running one is kept for stopDriverRoutines().
  if (device().routines().isRunning(h)) routines_.push_back(h);
  return h;
}

void UserInformationManager::stopDriverRoutines(engine::RoutineHandle except) {
  std::vector<engine::RoutineHandle> running;
  // The list is emptied before the loop, so that the spared handle can be put back while the old
  // entries are walked. With an empty `except` every routine is stopped.
  running.swap(routines_);
  for (engine::RoutineHandle h : running) {
    if (except && h.id == except.id) routines_.push_back(h);
    else stopRoutine(h);
  }
}

// --- creation and frames ---

void UserInformationManager::awake() {
  // A second copy leaves here, before it can start another life cycle on the shared timer and
  // connection.
  if (!engine::Instance<UserInformationManager>::claim(this)) return;
  // Missing keys do not end the set-up: aes_ stays empty, and gameLifeCycle() turns that into the
  // no-connectivity handling.
  try {
    const engine::Keys keys = engine::Keys::fromConfig(device().config());
    aes_.emplace(keys);
    usernameKey_ = keys.usernameKey;
  } catch (const std::exception& e) {
    log().error("The account link has no keys ({}); run ./run play once to make var/brakora.toml", e.what());
  }
  messageHolder = ServerRequestMessage{};
  // No device-integrity check stands in this build; nothing flags a device.
  gameLifeCycle();
}

void UserInformationManager::onDestroy() {
  // A copy that never held the instance must not disarm the timer, which is shared with the driver
  // in charge.
  if (!engine::Instance<UserInformationManager>::holds(device(), this)) return;
  disablelifeCycleInitTimer();
  if (asyncClient) asyncClient->closeConnection("the account driver is gone");
}

void UserInformationManager::update() {
  // An action that throws is logged through this handler, and the frame's update carries on with
  // the menu below.
  shared(device())._executionQueue.runAll(
      [this](const std::exception& e) { log().error("Error when trying to _executionQueue {}", e.what()); });
  // The landing menu's room choices are there only while authorised and connected.
  if (UsernameGuiScript* screen = UsernameGuiScript::instance(device())) {
    if (connectionState() == ConnectionState::connected && authenticationStatus() == AuthStatus::Authenticated)
      screen->showNetworkGuiCanvas();
    else
      screen->hideAllGuiCanvasesInLandingScene();
  }
}

void UserInformationManager::fixedUpdate() {
  Shared& s = shared(device());
  const float now = device().time().fixedTime();
  // Zero stands for "not running": the first step stores the current time, and after an expiry the
  // next step starts a new interval.
  if (s.heartbeatTimer == 0) s.heartbeatTimer = now;
  if (now - s.heartbeatTimer > kHeartbeatSeconds) {
    s.heartbeatTimer = 0;
    sendHeartBeat = true;
  }
  if (connectionState() == ConnectionState::connected && asyncClient) {
    const bool extended = screens::StoreWindow::rubyStoreVisibal(device());
    // A good heartbeat also decides how long a later login waits for a stale connection to end
    // (see waitServerTimeOut): 60 s with the ruby store showing, otherwise 30 s.
    auto probe = [&] {
      const bool ok = asyncClient->isConnected(sendHeartBeat, device().internetReachable(), extended);
      if (ok && sendHeartBeat) falsePositiveCheckTime = extended ? 60.0f : 30.0f;
      return ok;
    };
    // In both scenes the state is read again after the probe, so a loss that is already recorded
    // as disconnected by then is not reported a second time.
    if (screens::LandingSceneHolder::active(device())) {
      if (!probe() && connectionState() != ConnectionState::disconnected) connectionToServerWasLost();
    } else if (screens::CrossRoadsSceneHolder::active(device())) {
      // In the town a heartbeat waits while a request is in flight.
      const bool ok = (extended || currentRequest() == Request::None) ? probe() : asyncClient->socketConnected();
      if (!ok && connectionState() != ConnectionState::disconnected) moveToLandingScene();
    }
  }
  // The flag lasts for this one step; a heartbeat that was not sent in it is due again only after
  // another full interval.
  sendHeartBeat = false;
}

// --- the life cycle ---

void UserInformationManager::gameLifeCycle() {
  try {
    screens::LoadingUIManager::showIAPLoadingScreen(device());
    disablelifeCycleInitTimer();
    Shared& s = shared(device());
    // The number identifies this arming. If the disarming above moves the counter from 4 to 5,
    // this makes it 6, and the expiry counts only while the counter still stands at 6.
    const uint64_t armed = ++s.lifeCycleTimerGeneration;
    s.lifeCycleInitTimer = std::make_unique<engine::PoolTimer>(
        device().io(), s.timings.lifeCycleInit,
        [&queue = s._executionQueue, self = engine::Ref<UserInformationManager>(this), armed] {
          // The timer fires on the io side, so its callback does no more than queue; the driver
          // and the counter are looked at when update() runs the action.
          queue.enqueue([self, armed] {
            UserInformationManager* d = self.get();
            // A timer disarmed while its expiry was on the way no longer counts.
            if (d && shared(d->device()).lifeCycleTimerGeneration == armed) {
              d->log().warn("The account link did not reach the game within the start-up time");
              d->cannotConnectToServer();
            }
          });
        });
    s.lifeCycleInitTimer->start();
    // Thrown after the timer is armed so that missing keys take the same way out as any other
    // failed start; the tear-down disarms the timer again.
    if (!aes_) throw std::runtime_error("no keys to talk to the servers with");
    checkGameVersion();
  } catch (const std::exception& e) {
    log().error("The account life cycle could not start: {}", e.what());
    // Queued rather than called, so that the tear-down runs from update() and not in the middle of
    // awake(), which may be the caller.
    Enqueue([this] { cannotConnectToServer(); });
  }
}

void UserInformationManager::restartGameLifeCycle() {
  // Closing first marks the connection as disconnected, which stops fixedUpdate() from probing the
  // old client while the new version check is under way.
  closeCurrentConnection();
  gameLifeCycle();
}

void UserInformationManager::checkGameVersion() {
  // Ends whatever an earlier attempt left waiting; otherwise an old version request could still
  // finish and connect beside the new one.
  stopDriverRoutines();
  versionRoutine_ = {};
  // versionRequest() hands this handle to stopDriverRoutines() to spare itself, so it has to be
  // the handle of the request now running.
  versionRoutine_ = startDriverRoutine(versionRequest(""));
}

engine::Routine UserInformationManager::versionRequest(std::string payload) {
  const std::string url = device().config().string("client.version_url");
  if (url.empty()) {
    log().error("No version server is configured (client.version_url)");
    Enqueue([this] { cannotConnectToServer(); });
    co_return;
  }
  std::shared_ptr<engine::WebRequest> request = engine::WebClient::of(device()).post(url, {{"rec", payload}});
  // The time-out runs as a second driver routine beside this one. When it expires, its callback
  // queues the failure and the request ends as Aborted, which is why that result is left silently
  // below.
  startDriverRoutine(WebRequestTimeOut::after(request, kVersionTimeoutSeconds, log(), [this] {
    Enqueue([this] { cannotConnectToServer(); });
  }));
  co_await request;
  // The answer is here: the time-out (and anything else still waiting) ends.
  stopDriverRoutines(versionRoutine_);
  if (request->result() == engine::WebRequest::Result::Aborted) co_return;  // the time-out reports it
  if (!request->succeeded()) {
    log().warn("Version check failed: {}", request->error());
    Enqueue([this] { cannotConnectToServer(); });
    co_return;
  }
  const std::string body = request->text();
  if (body.size() < 6) {
    log().warn("Version check failed: an answer of {} bytes", body.size());
    Enqueue([this] { cannotConnectToServer(); });
    co_return;
  }
  std::optional<std::string> text = aes_->decrypt(body);
  if (!text) {
    log().warn("The version answer does not decrypt");
    if (asyncClient) asyncClient->closeConnection("the version answer does not decrypt");
    text = std::string();
  }
  ServerResponseMessageVersion answer = ServerResponseMessageVersion::fromJson(*text);
  globalGameDataReceivedFromServer = answer;
  // All three versions have to parse, the iOS one included, although only the Android one is
  // compared with the client's.
  const auto mine = VersionNumber::parse(kClientVersion);
  const auto lowest = VersionNumber::parse(answer.appVersionAndroid);
  if (!mine || !lowest || !VersionNumber::parse(answer.appVersioniOS))
    throw ProtocolError("the version answer holds a version that is not one (android '" + answer.appVersionAndroid +
                        "', ios '" + answer.appVersioniOS + "')");
  if (answer.maintenance) {
    log().info("The servers are in maintenance");
    screens::LoadingUIManager::hideIAPLoadingScreen(device());
    if (auto* p = popUps(device())) p->enableMaintenancePopUp();
    disablelifeCycleInitTimer();
    co_await engine::Wait::frame();
  }
  // Only an older client is held back; one equal to the lowest allowed version goes on to connect.
  if (*mine < *lowest) {
    log().info("Client version {} is older than the lowest allowed, {}", kClientVersion, answer.appVersionAndroid);
    if (auto* p = popUps(device())) p->enableOutdatedVersionPopUp();
  } else {
    connect();
  }
  // The default is half the room's maximum, kept as text: a maximum of 8 gives "4".
  shared(device()).defaultNumberOfPlayers = std::to_string(answer.maxNumOfPlayerInRoom / 2);
}

// Ties the client's reports to the generation it was made with. When client 1 has been replaced by
// client 2, a late reply from 1 finds clientGeneration_ at 2 and is dropped instead of being taken
// for an answer on the new connection.
AsynchronousClient::Listener UserInformationManager::listenerFor(uint64_t generation) {
  engine::ExecutionQueue& queue = shared(device())._executionQueue;
  const engine::Ref<UserInformationManager> self(this);
  // Runs `f` on the main thread when this driver still uses the client that reported.
  auto onMain = [&queue, self, generation](auto f) {
    queue.enqueue([self, generation, f = std::move(f)]() mutable {
      UserInformationManager* d = self.get();
      if (d && d->clientGeneration_ == generation) f(*d);
    });
  };
  AsynchronousClient::Listener l;
  l.connectReport = [onMain](bool ok, std::string msg) {
    onMain([ok, msg = std::move(msg)](UserInformationManager& d) { d.gameLifeCycleConnectCallBack(ok, msg); });
  };
  l.reply = [onMain](Request kind, std::string reply) {
    onMain([kind, reply = std::move(reply)](UserInformationManager& d) mutable { d.handleReply(kind, std::move(reply)); });
  };
  l.disconnectedWhileSending = [onMain] {
    onMain([](UserInformationManager& d) { d.disconnectedFromInfoServerWhileInGamePlay(); });
  };
  return l;
}

void UserInformationManager::connect() {
  const engine::Config& config = device().config();
  AsynchronousClient::Options options;
  options.host = config.string("client.game_server_host", "127.0.0.1");
  options.port = static_cast<uint16_t>(config.integer("client.game_server_port", AsynchronousClient::dataServerPort));
  options.replyTimeout = shared(device()).timings.reply;
  // Raised before the client is created, because its listener must carry the new number; from here
  // on, reports of the former client no longer match.
  const uint64_t generation = ++clientGeneration_;
  asyncClient = AsynchronousClient::create(device().io(), shared(device()).socket, *aes_, options,
                                           listenerFor(generation), device().logger());
  // A request left open by the former client would block syncWhileInGameplay(), which sends only
  // at None. Both values are set before connect(), since the client works on the same shared state
  // and a later write could cover its own.
  shared(device()).socket.currentRequest = Request::None;
  setConnectionState(ConnectionState::connecting);
  asyncClient->connect(device().internetReachable());
}

void UserInformationManager::gameLifeCycleConnectCallBack(bool isSuccessful, const std::string& msg) {
  if (isSuccessful) {
    // Has to come before the sign-in starts: authCallBack() ignores a result that arrives in any
    // other connection state.
    setConnectionState(ConnectionState::connected);
    startAuthProcess();
  } else {
    log().warn("Could not connect to the game server: {}", msg);
    Enqueue([this] { cannotConnectToServer(); });
  }
}

void UserInformationManager::startAuthProcess() {
  setAuthenticationStatus(AuthStatus::Authenticating);
  engine::Settings& settings = device().settings();
  // The tutorial is marked as seen when it opens, not when it is finished, and saved at once, so
  // the next start with these settings skips it.
  if (!settings.hasKey("skipTut")) {
    if (auto* p = popUps(device())) p->enableTutorialView();
    settings.setInt("skipTut", 1);
    settings.save();
  }
  SavePlayerData* link = SavePlayerData::instance(device());
  if (!link) {
    log().error("No platform link in the scene: the player cannot be signed in");
    Enqueue([this] { cannotConnectToServer(); });
    return;
  }
  // The sign-in leaves this class here and comes back through authCallBack() or the
  // no-connectivity handling; the start-up timer keeps running meanwhile.
  if (link->road() == platform::gameservices::Road::iOS) link->authIOSPlayer();
  else link->authAndroidPlayer();
}

// The meaning of `thread` depends on the outcome: the username on success, the platform alias to
// offer on the username screen on failure, and the text for the notice on a conflict. A conflict
// is tested first and so outweighs isSuccessful.
void UserInformationManager::authCallBack(bool isSuccessful, const std::string& msg, const std::string& thread,
                                          bool conflict) {
  // A sign-in can outlast the connection. Going on then would bring back the loading screen after
  // the tear-down has hidden it.
  if (connectionState() != ConnectionState::connected) {
    log().info("Sign-in result while not connected, ignored: {}", msg);
    return;
  }
  log().info("Sign-in: {}", msg);
  screens::LoadingUIManager::showIAPLoadingScreen(device());
  if (conflict) {
    // The login now waits for the player's choice, which may take longer than the start-up time
    // allows.
    disablelifeCycleInitTimer();
    setAuthenticationStatus(AuthStatus::Conflict);
    screens::LoadingUIManager::hideIAPLoadingScreen(device());
    if (auto* p = popUps(device())) p->enableSignInConflictPopup(thread);
    return;
  }
  if (isSuccessful) {
    // An empty name leaves the record alone, and syncPlayerData() then uses the name in it or the
    // one stored on the device.
    if (!thread.empty()) userInformation = UserInformation::withUsername(thread);
    syncPlayerData();
    return;
  }
  cannotAuthPlayer(thread);
}

void UserInformationManager::cannotAuthPlayer(const std::string& PlayerAliasInGSorGC) {
  // Typing a username can take any length of time, so the start-up timer must not end the attempt
  // meanwhile.
  disablelifeCycleInitTimer();
  screens::LoadingUIManager::hideIAPLoadingScreen(device());
  if (UsernameGuiScript* screen = UsernameGuiScript::instance(device())) screen->showUsernameScreen(PlayerAliasInGSorGC);
  else log().error("No username screen in the scene");
  setAuthenticationStatus(AuthStatus::NotAuthenticated);
}

// --- the login fetch ---

std::string UserInformationManager::storedUsername() const {
  const engine::Settings& settings = device().settings();
  // A device without a stored name gives an empty text; a stored one is encrypted and needs the
  // key that awake() read from the configuration.
  if (!settings.hasKey("UserName")) return {};
  return magicMashroom::Decrypt(settings.getString("UserName"), usernameKey_);
}

// A name already in the record wins over the stored one, so the name from the sign-in is the one
// fetched. With neither of them, nothing is sent.
void UserInformationManager::syncPlayerData() {
  if (!userInformation || userInformation->userName.empty()) {
    if (!device().settings().hasKey("UserName")) return;
    userInformation = UserInformation::withUsername(storedUsername());
  }
  getUserInformation();
}

void UserInformationManager::getUserInformation() {
  // On a dead socket nothing is sent or reported here; the start-up timer, if still armed, ends
  // the attempt.
  if (asyncClient && asyncClient->socketConnected()) getAllInfoFromServer();
}

void UserInformationManager::getAllInfoFromServer() {
  messageHolder.reqID = ServerRequestMessage::kGetPlayerData;
  messageHolder.msg = userInformation ? userInformation->userName : std::string();
  // The in-play sync sends the same request. The Request kind given here, not reqID, decides which
  // handler gets the reply in handleReply().
  asyncClient->sendData(messageHolder.toJson(), Request::getPlayerData);
}

void UserInformationManager::handleReply(Request kind, std::string reply) {
  // Cleared before the reply is handled, because a handler can send the next request itself, as
  // the sync fetch does with its store. Clearing afterwards would wipe the mark of that new
  // request.
  shared(device()).socket.currentRequest = Request::None;
  switch (kind) {
    case Request::createUser:
      if (UsernameGuiScript* screen = UsernameGuiScript::instance(device())) screen->responseCheckAndAssignUsername(reply);
      break;
    case Request::getPlayerData:
      startDriverRoutine(responseGetAllUserInformation(std::move(reply)));
      break;
    case Request::syncPlayerDataGet:
      startDriverRoutine(responseSetAllInfoToServerAfterCalculation(std::move(reply)));
      break;
    case Request::syncPlayerDataSet:
      setAllInfoToServerAfterCalculation(reply);
      break;
    case Request::None:
      break;
  }
}

// The reply is either a short code or the record as JSON: empty for no usable reply, "0" for a
// server error, "2" for a name in use elsewhere, "3" for an unknown player. Apart from "2", these
// leave without touching the start-up timer, so it can still end the login.
engine::Routine UserInformationManager::responseGetAllUserInformation(std::string dataSent) {
  if (dataSent.empty()) {
    log().warn("The player data fetch got no usable reply");
    co_return;
  }
  if (dataSent == "0") {
    log().warn("The game server failed to fetch the player data; closing the connection");
    if (asyncClient) asyncClient->closeConnection("server error on the player data fetch");
    co_return;
  }
  if (dataSent == "2") {
    anotherPlayerAlreadyPlayingWithThisUsername();
    co_return;
  }
  if (dataSent == "3") {
    log().info("The game server has no player named '{}'", userInformation ? userInformation->userName : "");
    co_return;
  }
  UserInformationSerializable received;
  try {
    received = UserInformationSerializable::fromJson(trim(dataSent));
  } catch (const ProtocolError& e) {
    log().error("The player record does not read: {}", e.what());
    if (asyncClient) asyncClient->closeConnection("unreadable player record");
    co_return;
  }
  if (received.userName.empty()) {
    co_await engine::Wait::frame();
    co_await engine::Wait::frame();
  }
  if (!userInformation) userInformation.emplace();
  userInformation->copyLoginFields(received);
  if (received.isUserBanned) {
    log().info("'{}' is banned", received.userName);
    closeCurrentConnection();
    // Without this, syncPlayerData() could take the banned name from the record again at the next
    // sign-in.
    userInformation.reset();
    if (auto* p = popUps(device())) p->enableBannedPopUp();
    cannotAuthPlayer("");
    co_return;
  }
  userInformation->copyDriftAndProducts(received, catalog::TarvexProducts::instance(device()), log());
  checkUnvalidatedReceipt();
}

// The last gate of a login. Without a stored receipt the player is authorised at once; with one,
// the login stays open until the shop's validation reports its result.
void UserInformationManager::checkUnvalidatedReceipt() {
  ShopLink* shop = ShopLink::of(device());
  if (shop) shop->initPurchaser();
  engine::Settings& settings = device().settings();
  if (!settings.hasKey("receipt")) {
    playerAutherized("");
    return;
  }
  const std::string receipt = settings.getString("receipt");
  // An empty one holds no purchase; waiting on it would end every login in the no-connectivity
  // notice.
  if (receipt.empty()) {
    log().warn("The stored purchase receipt is empty; it is dropped");
    settings.deleteKey("receipt");
    settings.save();
    playerAutherized("");
    return;
  }
  if (!shop) {
    log().warn(
        "A purchase receipt is stored but this scene has no ruby store to validate it: the login waits for it "
        "(the start-up timer reports)");
    return;
  }
  // If a validation is already running, its result will end this login too, and a second start
  // would send the same receipt twice.
  if (!shop->validatingReceipt()) shop->validateReceipt(receipt, true);
}

// A successful login ends here: the status lets update() show the room choices, and the start-up
// timer has done its work.
void UserInformationManager::playerAutherized(const std::string& msg) {
  setAuthenticationStatus(AuthStatus::Authenticated);
  if (!msg.empty()) log().info("Player authorised: {}", msg);
  screens::LoadingUIManager::hideIAPLoadingScreen(device());
  // Allows the next login one wait for a stale connection again, after waitServerTimeOut() has
  // used it up.
  shared(device()).checkingServerTimeOut = true;
  disablelifeCycleInitTimer();
}

// --- the same username elsewhere ---

void UserInformationManager::anotherPlayerAlreadyPlayingWithThisUsername() {
  disablelifeCycleInitTimer();
  // The server may still count a connection of this device that has just died. While the flag is
  // set, the login waits and starts over; the wait clears the flag, so a second such answer in a
  // row brings the notice instead of another wait.
  if (shared(device()).checkingServerTimeOut) {
    log().info("'{}' is in play on another connection; waiting {} s for a stale one of ours to end",
               userInformation ? userInformation->userName : "", falsePositiveCheckTime);
    startDriverRoutine(waitServerTimeOut());
    return;
  }
  setAuthenticationStatus(AuthStatus::SameUserActive);
  screens::LoadingUIManager::hideIAPLoadingScreen(device());
  if (auto* p = popUps(device())) p->enableSameUserActivePopUp(userInformation ? userInformation->userName : "");
}

engine::Routine UserInformationManager::waitServerTimeOut() {
  co_await engine::Wait::seconds(falsePositiveCheckTime);
  shared(device()).checkingServerTimeOut = false;
  closeCurrentConnection();
  // Kept last because the new version check stops the driver's routines, this one among them, so
  // nothing placed after it could be relied on to run.
  gameLifeCycle();
}

// --- the in-play sync ---

void UserInformationManager::syncWhileInGameplay(bool forceSync) {
  // A forced sync passes an open shop and the coin pack panel, but not the store window, the
  // purchase pop-ups or a request in flight. Without an installed shop, none of the shop tests
  // applies.
  const ShopLink* shop = ShopLink::of(device());
  if (!asyncClient || !asyncClient->socketConnected()) return;
  if (currentRequest() != Request::None) return;
  if (shop && shop->getMoreDiamondsCanvasTakesInput()) return;
  if (shop && (shop->popUpBuyVisible() || shop->popUpDiamondExchangeVisible())) return;
  if (shop && shop->isShopOpen() && !forceSync) return;
  if (!forceSync && shop && shop->coinPackPanelTakesInput()) return;
  if (!userInformation || userInformation->userName == "Guest") return;
  // A sync is a read, a merge and a write: this fetches the server's record, the reply handler
  // adds the unsynced changes and sends the result, and the answer to that settles the changes.
  messageHolder.reqID = ServerRequestMessage::kGetPlayerData;
  messageHolder.msg = userInformation->userName;
  asyncClient->sendData(messageHolder.toJson(), Request::syncPlayerDataGet);
}

std::string UserInformationManager::serializeUserInfo() const {
  return userInformation ? userInformation->toSent().toJson() : std::string();
}

engine::Routine UserInformationManager::responseSetAllInfoToServerAfterCalculation(std::string dataSent) {
  if (dataSent.empty() || dataSent == "1") co_return;
  if (dataSent == "0") {
    log().warn("The game server failed the sync fetch; closing the connection");
    if (asyncClient) asyncClient->closeConnection("server error on the sync fetch");
    co_return;
  }
  if (dataSent == "2") {
    log().info("The username is in play elsewhere: leaving the town");
    // The answer may arrive after the player has already left the town, and then there is nothing
    // to leave.
    if (screens::CrossRoadsSceneHolder::active(device())) moveToLandingScene();
    co_return;
  }
  if (dataSent == "3") co_return;
  UserInformationSerializable received;
  try {
    received = UserInformationSerializable::fromJson(trim(dataSent));
  } catch (const ProtocolError& e) {
    if (asyncClient) asyncClient->closeConnection("unreadable player record in a sync");
    log().error("The synced player record does not read: {}", e.what());
    co_return;
  }
  if (received.userName.empty()) co_await engine::Wait::frame();
  // The account may have changed while the fetch was on its way; the totals of one player must not
  // be merged into the record of another.
  if (!userInformation || received.userName != userInformation->userName) co_return;
  UserInformation& u = *userInformation;
  u.mergeServerTotals(received);
  if (received.isUserBanned) {
    log().info("'{}' is banned", received.userName);
    closeCurrentConnection();
    if (auto* p = popUps(device())) p->enableBannedPopUp();
    cannotAuthPlayer("");
    co_return;
  }
  // The unsynced changes now inside the totals stay counted until the server has the record.
  u.clampTotals();
  // Notes what this message carries, since play goes on before the answer. With 50 coins carried
  // and 10 more earned meanwhile, coinSession is 60, and settling takes off 50 and leaves the 10
  // for the next sync.
  const InFlight carried{u.coinSession, u.rubySession, u.repSession, u.driftMaxSession, u.dailyRepsGiveAwaySession};
  messageHolder.reqID = ServerRequestMessage::kSetPlayerData;
  messageHolder.msg = serializeUserInfo();
  serializedMessage = messageHolder.toJson();
  // A message equal to the last one the server confirmed is not sent again. The carried amounts
  // are noted only together with a real send, so an answer finds those of its own message.
  if (serializedMessage != syncPlayerDataSetMsg) {
    inFlight_ = carried;
    asyncClient->sendData(serializedMessage, Request::syncPlayerDataSet);
  }
}

void UserInformationManager::settleSyncedChanges() {
  // Nothing can be taken off without both a noted message and a record; a leftover note is dropped
  // so that a later answer cannot use it.
  if (!inFlight_ || !userInformation) {
    inFlight_.reset();
    return;
  }
  UserInformation& u = *userInformation;
  u.coinSession -= inFlight_->coin;
  u.rubySession -= inFlight_->ruby;
  u.repSession -= inFlight_->rep;
  u.driftMaxSession -= inFlight_->driftMax;
  u.dailyRepsGiveAwaySession -= inFlight_->dailyRepsGiveAway;
  inFlight_.reset();
}

void UserInformationManager::setAllInfoToServerAfterCalculation(const std::string& dataSent) {
  if (dataSent.empty()) {
    // Whether the server stored it cannot be known: the changes are not carried a second time.
    settleSyncedChanges();
    return;
  }
  if (dataSent == "1") {
    // Remembered only on the server's confirmation, so a refused message can be sent again
    // unchanged.
    syncPlayerDataSetMsg = serializedMessage;
    settleSyncedChanges();
    return;
  }
  // Refused: the changes stay unsynced and the next sync sends them again.
  inFlight_.reset();
  // Of the refusals only "0" closes the connection; after the others it stays open, and the next
  // sync begins with a fresh fetch.
  if (dataSent == "0") {
    log().error("get player data called by syncWhile - an error happened in the server side");
    if (asyncClient) asyncClient->closeConnection("server error on the sync store");
  } else if (dataSent == "3") {
    log().info(" set player data is locked since db is busy adding rubys player bought ");
  } else {
    log().warn("Sync failed calling it again syncSetPlayerData {}", dataSent);
  }
}

// --- tear-downs ---

void UserInformationManager::closeCurrentConnection() {
  disablelifeCycleInitTimer();
  // Marked before the socket closes: fixedUpdate() probes only while connected, so it does not
  // take this deliberate close for a lost connection.
  setConnectionState(ConnectionState::disconnected);
  if (asyncClient && asyncClient->hasSocket() && asyncClient->socketConnected()) {
    try {
      asyncClient->closeConnection("closed by the account driver");
    } catch (const std::exception& e) {
      log().error("Error when trying to close socket, Error is {}", e.what());
    }
  }
}

// The common end of a failed start and a lost connection; the flag only selects which notice is
// shown. The client object is kept until connect() replaces it.
void UserInformationManager::teardown(bool disconnectedFromServer) {
  closeCurrentConnection();
  if (ShopLink* shop = ShopLink::of(device())) shop->exitGetMoreDiamondsGUIEvent();
  screens::LoadingUIManager::hideIAPLoadingScreen(device());
  if (auto* p = popUps(device())) p->enableNoConectivityPopUp(disconnectedFromServer);
  setAuthenticationStatus(AuthStatus::NotAuthenticated);
}

void UserInformationManager::cannotConnectToServer() {
  log().warn("No connection to the game servers");
  teardown(false);
}

void UserInformationManager::connectionToServerWasLost() {
  log().warn("The connection to the game server was lost");
  teardown(true);
}

void UserInformationManager::disconnectedFromInfoServerWhileInGamePlay() {
  // Outside the town nothing is done here; in the menu, the probe in fixedUpdate() looks after the
  // connection.
  if (screens::CrossRoadsSceneHolder::active(device())) moveToLandingScene();
}

void UserInformationManager::moveToLandingScene() {
  // An installed TownExit handles the whole way back, so the steps below are for a scene without
  // one.
  if (screens::TownExit* exit = screens::TownExit::of(device())) {
    exit->moveToLandingScene(false);
    return;
  }
  // The settings window's way back to the menu is not built yet: switch the roots here and
  // report the lost connection as its room reset would.
  log().warn("Leaving the town as a failure: the settings window that does this is not built yet; switching to the menu");
  if (engine::GameObject* town = screens::CrossRoadsSceneHolder::GameObjectInstance(device())) town->setActive(false);
  if (engine::GameObject* menu = screens::LandingSceneHolder::GameObjectInstance(device())) menu->setActive(true);
  // Also sets the state to disconnected, which keeps fixedUpdate() from starting the way out of
  // the town again in the next step.
  connectionToServerWasLost();
}

void UserInformationManager::disablelifeCycleInitTimer() {
  Shared& s = shared(device());
  // Raised even when no timer exists: disposing of a timer cannot call back an expiry that is
  // already queued, but the changed number makes that expiry count for nothing.
  ++s.lifeCycleTimerGeneration;
  if (s.lifeCycleInitTimer) {
    s.lifeCycleInitTimer->dispose();
    s.lifeCycleInitTimer.reset();
  }
}

void UserInformationManager::keepLocalUsername() {
  // Settles a conflict in favour of the device by entering authCallBack() again as a success: the
  // stored name replaces the record and is fetched. The connection must still be up, or the call
  // is ignored there.
  authCallBack(true, "Conflict was resolved and user chosed to keep username saved locally.", storedUsername(), false);
}

}  // namespace account
