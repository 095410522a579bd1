#pragma once
// The account driver: everything between start-up and authorised play. When the main scene
// starts it shows the loading screen, arms the start-up timer (30 s on a pool thread), checks the
// client version against the version server over HTTPS (10 s time-out), connects to the game
// server, hands over to the platform link (SavePlayerData) for the username, fetches the player
// record, checks for an unvalidated purchase receipt and marks the player authorised. Then it
// watches the connection with heartbeats every 5 s and syncs the record in two steps (fetch the
// server's totals, send them plus the unsynced changes).
//
// It owns the main-thread queue through which socket, timer and platform callbacks reach the
// game: any thread may Enqueue; the queue runs once per frame on the main thread.
//
// Every failure on the way ends in a pop-up or notice and a defined authenticationStatus; each
// change of that status is logged as "authenticationStatus: NAME".
//
//   auto* driver = account::UserInformationManager::instance(device);
//   driver->userInformation->addCoin(25);
//   driver->syncWhileInGameplay(false);
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/AsynchronousClient.h"
#include "account/UserInformation.h"
#include "engine/base/ExecutionQueue.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "protocol/account/ServerRequestMessage.h"
#include "protocol/account/ServerResponseMessageVersion.h"

namespace engine {
class Device;
class PoolTimer;
}  // namespace engine

namespace account {

class SavePlayerData;

enum class AuthStatus : int32_t {
  Authenticating = 0,    ///< platform sign-in and player-data fetch under way
  NotAuthenticated = 1,  ///< no account in use: the username screen or a failure notice is up
  NotInitiziled = 2,     ///< start state
  Conflict = 3,          ///< the sign-in conflict pop-up waits for the player's choice
  SameUserActive = 4,    ///< the username is in play on another connection
  Authenticated = 5,     ///< record fetched and receipt check done: play is allowed
};
const char* toString(AuthStatus status);

class UserInformationManager : public engine::Component {
  ENGINE_COMPONENT(UserInformationManager)
 public:
  static constexpr const char* kClientVersion = "4.2";
  static constexpr float kVersionTimeoutSeconds = 10;
  static constexpr float kHeartbeatSeconds = 5;

  // Durations that tests may shorten (set before the driver wakes). The start-up timer runs on
  // real time on a pool thread, as the reply timer of the socket client does.
  struct Timings {
    std::chrono::milliseconds lifeCycleInit{30000};
    std::chrono::milliseconds reply{8000};
  };

  // Process-wide state of the account link (on the device).
  struct Shared {
    int32_t gameMode = 2;  ///< 1 choose a room in the room browser, 2 nearest room
    // The room browser's default room size, from the version answer (half the largest room a
    // player may create); empty until the answer came.
    std::string defaultNumberOfPlayers;
    AuthStatus authenticationStatus = AuthStatus::NotInitiziled;
    std::unique_ptr<engine::PoolTimer> lifeCycleInitTimer;
    uint64_t lifeCycleTimerGeneration = 0;  ///< raised whenever the timer is armed or disarmed
    bool checkingServerTimeOut = true;  ///< the next "in play elsewhere" is first taken as our own stale connection
    float heartbeatTimer = 0;           ///< time of the current heartbeat period's start (s); 0 = not started
    engine::ExecutionQueue _executionQueue;
    Timings timings;
    AsynchronousClient::Shared socket;
  };

  // The record of the account in use; none once the player was found banned at login.
  std::optional<UserInformation> userInformation = UserInformation{};
  std::shared_ptr<AsynchronousClient> asyncClient;
  ServerRequestMessage messageHolder;
  std::optional<ServerResponseMessageVersion> globalGameDataReceivedFromServer;
  float falsePositiveCheckTime = 30;  ///< seconds a stale connection of this player may live on the server
  bool sendHeartBeat = false;         ///< true for one physics step every 5 s
  std::string syncPlayerDataSetMsg;   ///< the last sync-set message the server acknowledged with "1"
  std::string serializedMessage;      ///< the last sync-set message built

  static UserInformationManager* instance(engine::Device& device);
  static Shared& shared(engine::Device& device);

  void awake() override;
  void update() override;
  void fixedUpdate() override;
  void onDestroy() override;

  // The life cycle.
  void gameLifeCycle();
  void restartGameLifeCycle();
  void checkGameVersion();
  void connect();
  void startAuthProcess();
  void gameLifeCycleConnectCallBack(bool isSuccessful, const std::string& msg);
  void authCallBack(bool isSuccessful, const std::string& msg, const std::string& thread, bool conflict);
  void cannotAuthPlayer(const std::string& PlayerAliasInGSorGC);

  // The login fetch.
  void syncPlayerData();
  void getUserInformation();
  void getAllInfoFromServer();
  engine::Routine responseGetAllUserInformation(std::string dataSent);
  void checkUnvalidatedReceipt();
  void playerAutherized(const std::string& msg);

  // The same username in play elsewhere.
  void anotherPlayerAlreadyPlayingWithThisUsername();
  engine::Routine waitServerTimeOut();

  // The in-play sync: fetch the server's totals (skipped while a request is in flight, the store
  // or a buy pop-up is up, the shop is open unless forced, or for "Guest"), merge, send unless
  // unchanged since the last acknowledged one.
  void syncWhileInGameplay(bool forceSync);
  engine::Routine responseSetAllInfoToServerAfterCalculation(std::string dataSent);
  void setAllInfoToServerAfterCalculation(const std::string& dataSent);
  std::string serializeUserInfo() const;

  // An identity ticket for the room service, for the player in play: asked of the game server
  // once no other request is in flight; `done` runs on the main thread with the ticket, or with
  // an empty text when there is none (no connection, no player, refused).
  void requestRoomTicket(std::function<void(const std::string& ticket)> done);

  // Tear-downs.
  void connectionToServerWasLost();
  void cannotConnectToServer();
  void disconnectedFromInfoServerWhileInGamePlay();
  void closeCurrentConnection();
  void disablelifeCycleInitTimer();

  // The main-thread queue; any thread.
  static void Enqueue(engine::Device& device, std::function<void()> action);
  void Enqueue(std::function<void()> action);
  // Starts a routine of the driver from the queue (main thread: it is made there too).
  void EnqueueRoutine(std::function<engine::Routine(UserInformationManager&)> routine);
  static engine::Routine ActionWrapper(std::function<void()> a);

  // Status with its log line.
  void setAuthenticationStatus(AuthStatus status);
  AuthStatus authenticationStatus() const;
  ConnectionState connectionState() const;
  Request currentRequest() const;
  int32_t gameMode() const;
  void setGameMode(int32_t mode);

  // The conflict answer "no": log in with the username stored on the device.
  void keepLocalUsername();
  // The username stored on the device ("UserName"), decrypted; empty when none is stored.
  // Throws platform::CryptoError when the stored text does not decrypt.
  std::string storedUsername() const;
  const std::string& usernameKey() const { return usernameKey_; }

 private:
  void setConnectionState(ConnectionState state);
  engine::Routine versionRequest(std::string payload);
  engine::RoutineHandle startDriverRoutine(engine::Routine routine);
  void stopDriverRoutines(engine::RoutineHandle except = {});
  AsynchronousClient::Listener listenerFor(uint64_t generation);
  void handleReply(Request kind, std::string reply);
  void moveToLandingScene();
  void teardown(bool disconnectedFromServer);
  void settleSyncedChanges();
  void sendTicketRequest();
  void answerTicketWaiters(const std::string& reply);

  std::optional<Aes> aes_;
  std::string usernameKey_;
  // The unsynced changes a sent sync-set carried; taken off the record's unsynced changes once
  // the server has the record (or the outcome can no longer be known).
  struct InFlight {
    int32_t coin = 0, ruby = 0, rep = 0, driftMax = 0, dailyRepsGiveAway = 0;
    size_t boughtProducts = 0;  ///< the first this many of boughtProductsSession
  };
  std::optional<InFlight> inFlight_;
  std::vector<engine::RoutineHandle> routines_;
  engine::RoutineHandle versionRoutine_;
  engine::RoutineHandle sameUserWait_;  ///< the wait for a stale connection of this player to end
  uint64_t clientGeneration_ = 0;
  std::vector<std::function<void(const std::string&)>> ticketWaiters_;
  bool ticketAsked_ = false;  ///< a ticket request is on the wire
};

}  // namespace account
