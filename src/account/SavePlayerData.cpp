/*
 * Finds out which username the player goes by, using the platform account, and hands the result to
 * the account driver. The Android road signs in, opens and reads a saved game, and uploads the
 * local name if that game is empty. The iOS road gets an identity signature and posts it to a
 * validation endpoint that answers with the name. Each step starts the next from its callback,
 * brought back to the main thread by onMain. Outcomes leave through report, failures of the link
 * through cannotConnect. Both roads share the "UserName" setting, whose presence means this device
 * holds a local name.
 */
#include "account/SavePlayerData.h"

#include <spdlog/spdlog.h>

#include "protocol/account/ServerRequestMessageGameCenter.h"
#include "protocol/account/ServerResponseMessageGameCenter.h"
#include "account/UserInformationManager.h"
#include "account/WebRequestTimeOut.h"
#include "account/magicMashroom.h"
#include "engine/base/Config.h"
#include "engine/core/Device.h"
#include "engine/web/WebClient.h"
#include "platform/crypto/Base64.h"
#include "platform/gameservices/DesktopGameServices.h"
#include "screens/LoadingUIManager.h"

namespace account {

using platform::gameservices::SavedGameHandle;
using platform::gameservices::SavedGameRequestStatus;

namespace {

UserInformationManager* driverOf(engine::Device& device) {
  UserInformationManager* d = UserInformationManager::instance(device);
  if (!d) device.log().error("No account driver in the scene: the sign-in result goes nowhere");
  return d;
}

// The `thread` argument carries a name: the username when one is known, a display name or alias
// when a new user is needed, or nothing. isSuccessful does not prove a platform sign-in, since a
// failed one with a local username also reports true.
void report(engine::Device& device, bool isSuccessful, const std::string& msg, const std::string& thread, bool conflict) {
  if (UserInformationManager* d = driverOf(device)) d->authCallBack(isSuccessful, msg, thread, conflict);
}

// A platform callback (pool thread) that runs `f` on this component on the main thread.
template <class F>
auto onMain(SavePlayerData& self, F f) {
  // The queue is looked up here, before the callback is handed out, so the pool thread needs
  // nothing from the component. The arguments are captured by value because the platform's
  // references may be gone when the queue runs, and the Ref is resolved only then, so a component
  // destroyed in the meantime is skipped.
  engine::ExecutionQueue& queue = UserInformationManager::shared(self.device())._executionQueue;
  return [&queue, ref = engine::Ref<SavePlayerData>(&self), f = std::move(f)](auto&&... args) {
    queue.enqueue([ref, f, args...]() mutable {
      if (SavePlayerData* s = ref.get()) f(*s, args...);
    });
  };
}

}  // namespace

SavePlayerData* SavePlayerData::instance(engine::Device& device) { return engine::Instance<SavePlayerData>::get(device); }

// Returned by reference because authenticateUser both reads the flag and clears it. It is held by
// the device, not by this component.
bool& SavePlayerData::playerAskedToSignOutOfGooglePlay(engine::Device& device) {
  return device.global<Shared>().playerAskedToSignOutOfGooglePlay;
}

void SavePlayerData::awake() {
  // An instance that does not win the claim stops here, before it touches the provider.
  if (!engine::Instance<SavePlayerData>::claim(this)) return;
  try {
    road_ = platform::gameservices::roadOf(device().config());
  } catch (const std::exception& e) {
    // An unknown road does not stop the scene: the flag makes authAndroidPlayer and authIOSPlayer
    // answer with cannotConnect when they are called.
    roadOk_ = false;
    log().error("{}", e.what());
  }
  services();  // the provider reads its settings now, on the main thread
}

platform::gameservices::GameServices& SavePlayerData::services() {
  return platform::gameservices::DesktopGameServices::of(device());
}

platform::gameservices::IdentityServices& SavePlayerData::identity() {
  return platform::gameservices::DesktopGameServices::of(device());
}

std::string SavePlayerData::savedGameName() const {
  return device().config().string("client.saved_game_name", kDefaultSavedGameName);
}

void SavePlayerData::cannotConnect(const std::string& why) {
  log().warn("Platform link: {}", why);
  // The queued call captures the device and not this component, and looks the driver up when it
  // runs, so it does not depend on the component still being alive.
  UserInformationManager::Enqueue(device(), [&device = device()] {
    if (UserInformationManager* d = UserInformationManager::instance(device)) d->cannotConnectToServer();
  });
}

// --- Android road ---

void SavePlayerData::authAndroidPlayer() {
  if (!roadOk_) return cannotConnect("the platform road in the configuration is not one we know");
  // A live session skips authentication and goes straight to the saved game.
  if (services().isAuthenticated()) {
    openSavedGameByRef();
    return;
  }
  // An earlier failed sign-in left this key, so it is turned into the flag that makes
  // authenticateUser refuse without asking the provider. The refusal writes the key again, so
  // automatic sign-in stays off from one start to the next until a sign-in succeeds.
  if (device().settings().hasKey("dontSignInGoogle")) playerAskedToSignOutOfGooglePlay(device()) = true;
  authenticateUser();
}

void SavePlayerData::authenticateUser() {
  bool& asked = playerAskedToSignOutOfGooglePlay(device());
  if (asked) {
    ProcessAuthentication(false, "Player asked to sign out of google play game service account");
    // One refusal uses the flag up. If it stayed set, a later press of the sign-in button would be
    // refused too.
    asked = false;
    return;
  }
  services().authenticate(onMain(*this, [](SavePlayerData& s, bool success, const std::string& msg) {
    s.ProcessAuthentication(success, msg);
  }));
}

// Success removes the "dontSignInGoogle" key and goes on to the saved game. Failure or refusal
// sets the key and reports at once, with success meaning that a local username exists to play
// under.
void SavePlayerData::ProcessAuthentication(bool success, const std::string& msg) {
  engine::Settings& settings = device().settings();
  if (success) {
    if (settings.hasKey("dontSignInGoogle")) {
      settings.deleteKey("dontSignInGoogle");
      settings.save();
    }
    openSavedGameByRef();
    return;
  }
  const bool local = settings.hasKey("UserName");
  settings.setInt("dontSignInGoogle", 1);
  settings.save();
  report(device(), local,
         std::string(local ? "player not signed in Game Service and has a local username, msg is "
                           : "player not signed in Game Service and doesnt have a local username, msg is ") +
             msg,
         "", false);
}

// Goes to authenticateUser directly, past the "dontSignInGoogle" check in authAndroidPlayer, so a
// player whose earlier sign-in failed can try again. The driver's status and the loading screen
// are set first, because a refusal is processed before authenticateUser returns.
void SavePlayerData::authenticateUserButton() {
  if (services().isAuthenticated()) return;
  if (UserInformationManager* d = driverOf(device())) d->setAuthenticationStatus(AuthStatus::Authenticating);
  screens::LoadingUIManager::showIAPLoadingScreen(device());
  authenticateUser();
}

void SavePlayerData::openSavedGameByRef() { OpenSavedGame(savedGameName()); }

void SavePlayerData::OpenSavedGame(const std::string& filename) {
  // The catch covers a failure to start the request; one that happens later arrives as a status in
  // OnSavedGameOpened.
  try {
    services().openWithAutomaticConflictResolution(
        filename, onMain(*this, [](SavePlayerData& s, SavedGameRequestStatus status, const SavedGameHandle& game) {
          s.OnSavedGameOpened(status, game);
        }));
  } catch (const std::exception& e) {
    cannotConnect(std::string("opening the saved game failed: ") + e.what());
  }
}

void SavePlayerData::OnSavedGameOpened(SavedGameRequestStatus status, const SavedGameHandle& game) {
  if (status != SavedGameRequestStatus::Success) {
    cannotConnect(std::string("opening the saved game failed: ") + toString(status));
    return;
  }
  // Kept because the read callback delivers only the bytes, and OnSavedGameDataRead needs the
  // handle to write a local name into the same game.
  globalGameHolder = game;
  LoadGameData(game);
}

void SavePlayerData::LoadGameData(const SavedGameHandle& game) {
  try {
    services().readBinaryData(game, onMain(*this, [](SavePlayerData& s, SavedGameRequestStatus status,
                                                     const std::string& data) { s.OnSavedGameDataRead(status, data); }));
  } catch (const std::exception& e) {
    log().error("LoadGameData Failed, Error is {}", e.what());
    cannotConnect("reading the saved game failed");
  }
}

// A non-empty game wins: its decrypted name is reported, and the conflict flag says whether a
// local username exists as well. An empty game takes the local name if there is one; otherwise the
// report is unsuccessful and carries the platform display name.
void SavePlayerData::OnSavedGameDataRead(SavedGameRequestStatus status, const std::string& data) {
  if (status != SavedGameRequestStatus::Success) {
    cannotConnect(std::string("reading the saved game failed: ") + toString(status));
    return;
  }
  engine::Settings& settings = device().settings();
  const bool local = settings.hasKey("UserName");
  if (data.empty()) {
    if (local) {
      // The setting's text is uploaded as stored. A later read passes the same bytes to Decrypt
      // with the driver's username key, so the setting must already hold the encrypted form.
      SaveGame(globalGameHolder, settings.getString("UserName"));
    } else {
      report(device(), false,
             std::string("player is logged in, no saved games , and no local username, request to read saved games is ") +
                 toString(status),
             services().userDisplayName(), false);
    }
    return;
  }
  UserInformationManager* d = driverOf(device());
  if (!d) return;
  const std::string cloud = magicMashroom::Decrypt(data, d->usernameKey());
  report(device(), true, "the platform saved game holds the username", cloud, local);
}

void SavePlayerData::SaveGame(const SavedGameHandle& game, const std::string& savedData) {
  try {
    services().commitUpdate(game, " ", savedData,
                            onMain(*this, [](SavePlayerData& s, SavedGameRequestStatus status, const SavedGameHandle& g) {
                              s.OnSavedGameWritten(status, g);
                            }));
  } catch (const std::exception& e) {
    cannotConnect(std::string("writing the saved game failed: ") + e.what());
  }
}

// The local username is deleted only after the platform confirms the write. A failed write returns
// earlier and leaves the setting in place for another attempt.
void SavePlayerData::OnSavedGameWritten(SavedGameRequestStatus status, const SavedGameHandle& game) {
  if (status != SavedGameRequestStatus::Success) {
    cannotConnect(std::string("writing the saved game failed: ") + toString(status));
    return;
  }
  globalGameHolder = game;
  std::string name;
  engine::Settings& settings = device().settings();
  if (settings.hasKey("UserName")) {
    // Fetched before the key is deleted, so that the report below can still carry the name.
    if (UserInformationManager* d = driverOf(device())) name = d->storedUsername();
    settings.deleteKey("UserName");
    settings.save();
  }
  report(device(), true, "Game was saved successfully, local username was just deleted, procceed to getuserinfo()", name,
         false);
}

void SavePlayerData::signOutPlayer() { services().signOut(); }

bool SavePlayerData::AuthenticatedGoogle() { return services().isAuthenticated(); }

// --- iOS road ---

void SavePlayerData::reportUnsignedIOS() {
  // Like a failed sign-in on the Android road, a local username makes this a success, but no key
  // is written to hold back the next attempt.
  const bool local = device().settings().hasKey("UserName");
  report(device(), local,
         local ? "player not signed in GameCenter and has a local username"
               : "player not signed in GameCenter and doesnt have a local username ",
         "", false);
}

// The first call initializes the provider and continues in iOS_OnAuthFinished. Later calls go by
// the session: a signed-in player gets a fresh signature, while an initialized provider without a
// session is not asked again and is reported as unsigned.
void SavePlayerData::authIOSPlayer() {
  if (!roadOk_) return cannotConnect("the platform road in the configuration is not one we know");
  auto& id = identity();
  if (!id.isInitialized()) {
    id.initialize(onMain(*this, [](SavePlayerData& s, bool success, const std::string& error) {
      s.iOS_OnAuthFinished(success, error);
    }));
    return;
  }
  if (id.isAuthenticated()) {
    id.generateIdentityVerificationSignature(onMain(*this, [](SavePlayerData& s, const platform::gameservices::IdentitySignature& r) {
      s.OnPlayerSignatureRetrieveResult(r);
    }));
    return;
  }
  reportUnsignedIOS();
}

void SavePlayerData::iOS_OnAuthFinished(bool success, const std::string& error) {
  UserInformationManager* d = driverOf(device());
  // Drops an answer that arrives when the driver is no longer waiting for one. The driver's status
  // must therefore be Authenticating before the provider answers, or the result is lost without a
  // report.
  if (!d || d->authenticationStatus() != AuthStatus::Authenticating) return;
  if (!success) {
    log().info("Platform identity sign-in: {}", error);
    reportUnsignedIOS();
    return;
  }
  identity().generateIdentityVerificationSignature(
      onMain(*this, [](SavePlayerData& s, const platform::gameservices::IdentitySignature& r) {
        s.OnPlayerSignatureRetrieveResult(r);
      }));
}

void SavePlayerData::OnPlayerSignatureRetrieveResult(const platform::gameservices::IdentitySignature& result) {
  if (!result.success) {
    report(device(), false, "Error trying get player signture from apple, and Error is  " + result.error,
           identity().alias(), false);
    return;
  }
  GK_PlayerSignatureResultHolder = result;
  ServerRequestMessageGameCenter m;
  m.publicKeyUrl = result.publicKeyUrl;
  m.timeStamp = result.timestamp;
  // Signature and salt are raw bytes, so they are turned into base64 text to travel inside the
  // JSON message.
  m.signature = platform::base64Encode(result.signature);
  m.salt = platform::base64Encode(result.salt);
  m.playerId = identity().playerId();
  m.bundleId = platform::gameservices::DesktopGameServices::of(device()).options().bundleId;
  // Tells the endpoint whether this device has a local name; localUsername is filled in only in
  // that case.
  m.hasAlocalUserName = device().settings().hasKey("UserName");
  if (m.hasAlocalUserName)
    if (UserInformationManager* d = driverOf(device())) m.localUsername = d->storedUsername();
  validateGameCenterPlayer(m.toJson());
}

void SavePlayerData::validateGameCenterPlayer(const std::string& playerDataToSendString) {
  // A new validation replaces one still running together with its timer, so two requests do not
  // both report.
  stopAllRoutines();
  startRoutine(sendRequest(playerDataToSendString));
}

engine::Routine SavePlayerData::requestTimeOut(std::shared_ptr<engine::WebRequest> www) {
  return WebRequestTimeOut::after(std::move(www), kValidationTimeoutSeconds, log(),
                                  [this] { cannotConnect("the identity validation endpoint did not answer in time"); });
}

// The message is taken by value because the coroutine is suspended while the request runs and
// outlives the caller's string.
engine::Routine SavePlayerData::sendRequest(std::string playerDataToSendString) {
  const std::string url = device().config().string("client.receipt_url");
  if (url.empty()) {
    cannotConnect("no identity validation endpoint is configured (client.receipt_url): the iOS road cannot sign in");
    co_return;
  }
  std::shared_ptr<engine::WebRequest> request = engine::WebClient::of(device()).post(url, {{"rec", playerDataToSendString}});
  // Runs beside the request and has to start before the await, or nothing would limit the wait.
  startRoutine(requestTimeOut(request));
  co_await request;
  // Ends the timer now that the request is finished, so it cannot report a time-out for a request
  // that was answered.
  stopAllRoutines();
  if (request->result() == engine::WebRequest::Result::Aborted) co_return;  // the time-out reports it
  if (!request->succeeded()) {
    cannotConnect("the identity validation endpoint at " + url + " failed: " + request->error());
    co_return;
  }
  ServerResponseMessageGameCenter answer;
  try {
    answer = ServerResponseMessageGameCenter::fromJson(request->text());
  } catch (const std::exception& e) {
    cannotConnect(std::string("the identity validation answer does not read: ") + e.what());
    co_return;
  }
  // Checked before the other fields, so a refused identity leads neither to a new user nor to a
  // change in the settings.
  if (!answer.isValidGameCenterPlayer) {
    cannotConnect("the identity validation endpoint refused the platform identity");
    co_return;
  }
  if (answer.createAnewUser) {
    report(device(), false, " No GSid in Db, show create new user window ", identity().alias(), false);
    co_return;
  }
  engine::Settings& settings = device().settings();
  if (settings.hasKey("UserName")) {
    UserInformationManager* d = driverOf(device());
    const std::string local = d ? d->storedUsername() : std::string();
    // With "ann" stored here and "ann" in the answer, the local copy is redundant and is deleted.
    // With "bob" in the answer, the setting stays and "bob" is reported with the conflict flag
    // set, leaving the decision to the driver.
    if (local == answer.playerUsername) {
      settings.deleteKey("UserName");
      settings.save();
      report(device(), true, " player registered there gamecenter id succefully ", answer.playerUsername, false);
    } else {
      report(device(), true, " player has a different username linked with their gamecenter id ", answer.playerUsername,
             true);
    }
    co_return;
  }
  // No local username to compare with, so the endpoint's name is reported without a conflict.
  report(device(), true, " player already registered their gameventer id preveously ", answer.playerUsername, false);
}

}  // namespace account
