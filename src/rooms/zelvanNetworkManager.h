#pragma once
// The room manager of the town, on the town's "Main Camera". While the town root is active it
// connects to the room service, joins the lobby "4.2", and puts the player into a room: a random
// one ("Zelvan " and a number when none has room) or one chosen or made in its room browser
// (RoomBrowser, drawn with the immediate-mode GUI). In the room it publishes the player's shared properties,
// makes the player's car and avatar at a free spot 3 s later, and writes the join and leave
// notices. When the connection ends it resets every in-town state and goes back to the menu.
//
// Its process-wide fields (shared()) are read all over the town: most in-town components do
// nothing until playerSpwaned.
#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Signal.h"
#include "platform/realtime/RealtimeListener.h"
#include "characters/AvatarRespawn.h"
#include "rooms/RoomBrowser.h"

namespace engine {
class AudioListener;
class AudioSource;
class Camera;
class GameObject;
class Text;
}  // namespace engine
namespace realtime {
class NetworkView;
class RealtimeClient;
}  // namespace realtime
namespace catalog {
class TarvexProduct;
}
namespace driving {
class SmoothFollowCSharp;
class lookAround;
}

namespace rooms {

class AccountLink;
class ChatManager;

class zelvanNetworkManager : public engine::Component,
                             public realtime::RealtimeListener,
                             public characters::AvatarRespawn {
  ENGINE_COMPONENT(zelvanNetworkManager)
 public:
  using ProductPtr = std::shared_ptr<catalog::TarvexProduct>;

  // The process-wide fields, one set per device.
  struct Shared {
    bool playerSpwaned = false;                      ///< the local avatar is set up in this room
    bool iSThereAWindowOnAfullScreenMode = false;    ///< a full-screen window covers the town
    bool playerRequestedToGoToLandingScene = false;  ///< the next disconnection was asked for
    bool playerPausedThegame = false;
    uint8_t numOfPlayers = 7;  ///< player limit of the room made from the browser
    // Every in-town window (player list, map, coins window, shop, buy pop-ups, settings) closes
    // itself here, without its click sound, when the room state is reset or the town is left.
    engine::Signal<> closeWindows;
  };
  // The browser's players field: the account link's (AccountLink::defaultNumberOfPlayers), which
  // it fills from the version answer; a device's own while it has no account link.
  static std::string& defaultNumberOfPlayers(engine::Device& device);
  static Shared& shared(engine::Device& device);
  static zelvanNetworkManager* instance(engine::Device& device);

  // Matchmaking constants.
  static constexpr const char* kRandomRoomPrefix = "Zelvan ";
  static constexpr uint8_t kRandomRoomPlayers = 7;

  // Spawn search and placement (m, on the town's ground plane x-z).
  static constexpr float kSpawnTestHeight = 2;
  static constexpr float kSpawnTestRadius = 3;
  static constexpr float kSpawnStepX = 10;
  static constexpr float kSpawnStepZ = -8;
  static constexpr int kLocalAvatarLayer = 15;

  std::string networkVersion = "4.2";  ///< app version given at connect, and the lobby's name
  std::string networkVersionLobby;     ///< the lobby (its name; the service has one lobby type)
  std::string connectionStateDetailedHolder;  ///< the detailed state at the last physics step
  RoomBrowser browser;  ///< the room browser (matchmaking mode 1)

  // Where the main camera looks at the town while no avatar is spawned (degrees).
  std::array<engine::Vec3, 6> cameraPositions;
  std::array<engine::Vec3, 6> cameraRotations;

  std::string generalChatMsgSB;  ///< the last join or leave notice built

  // Spawn results.
  engine::Ref<engine::GameObject> player, playerCar;
  ProductPtr equippedCar;
  std::string alKingChar = "AlKingCharacter";  ///< the avatar template

  // Scene references.
  engine::Ref<ChatManager> chatManagerComponent;
  engine::Ref<realtime::NetworkView> mainCameraNetworkView;
  engine::Ref<engine::Camera> mainCamera;
  engine::Ref<engine::AudioListener> mainCameraAudioListener;
  engine::Ref<driving::SmoothFollowCSharp> cameraSmoothFollowComponent;
  engine::Ref<driving::lookAround> lookAroundClothesShopComponent;  ///< the clothes shop's orbit camera
  engine::Ref<engine::AudioSource> clickingSound;
  engine::Ref<engine::GameObject> carStoreGameObject;
  engine::Ref<engine::Text> gameplayDiamondsTextbox;  ///< scene: the game screen's ruby total
  std::string carStorePath;  ///< scene: the car store object, as a path from the town root (the camera's parent)

  // ---- operations other parts call ----
  void connectToService();
  void resetPlayMode();
  // The room's part of going back to the menu: marks a request by the player, leaves the room,
  // disconnects, clears playerSpwaned and shows the menu root. The disconnection's report then
  // runs resetPlayMode.
  static void leaveRoomForLandingScene(engine::Device& device, bool triggeredByPlayer);
  // Back to the menu through the settings manager's way (stored settings written first), or the
  // room's part alone when the town has no settings manager.
  void moveToLandingScene(bool triggeredByPlayer);
  void setPlayerProp();
  // The first free spot of the search grid from (xStartingPoint, zStartingPoint): rows along +x
  // in steps of 10 up to xCoordLimit, then the next row 8 lower in z, down to zCoordLimit. A
  // spot is taken when a car collider or a car seat lies within 3 m of it at y = 2. With every
  // spot taken it answers the last one.
  engine::Vec3 testNewPoint(float xAddition, float zAddition, float xStartingPoint, float zStartingPoint,
                            float xCoordLimit, float zCoordLimit);
  void spwanPlayer(const engine::Vec3& carPosition, const engine::Vec3& charPosition, const engine::Quat& playerRotation);
  void spwanPlayerOnly(const engine::Vec3& charPosition, const engine::Quat& playerRotation);
  // characters::AvatarRespawn: the car under the local player is gone. The old avatar leaves the
  // room; a new one is made on foot at the pose, in the next frame (the old one is being
  // destroyed with the car now).
  void respawnOnFoot(const engine::Vec3& position, const engine::Quat& rotation) override;
  std::string constructJoinedLeftRooomMsg(bool joinedRoom, const std::string& username);
  // The ruby counter's button: opens the ruby store window (the in-app purchases' own).
  void callShowGetMoreDiamondsGuiEvent();
  engine::Routine waitForOtherPlayersSpawn(engine::Vec3 startPosition, engine::Quat startRotation);
  engine::Routine waitForPlayerSetup();
  engine::Routine reConnectCoroutine();

  // Where a join or leave notice goes: the general chat channel, shown on this device only.
  void postGeneralChatNotice(const std::string& notice);

  realtime::RealtimeClient& client() const;
  AccountLink* account() const;

  // ---- component ----
  void configure(const nlohmann::json& settings) override;
  void awake() override;
  void start() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  void fixedUpdate() override;
  void update() override;
  void onGUI() override;
  void onApplicationPause(bool paused) override;

  // ---- room service reports ----
  void onConnected() override;
  void onConnectedToMaster() override;
  void onJoinedLobby() override;
  void onLeftLobby() override;
  void onJoinedRoom() override;
  void onJoinRandomFailed(realtime::Reason reason) override;
  void onCreateRoomFailed(realtime::Reason reason) override;
  void onPlayerEnteredRoom(const realtime::Player& player) override;
  void onPlayerLeftRoom(const realtime::Player& player) override;
  void onDisconnected(realtime::DisconnectCause cause) override;
  void onFailedToConnect(realtime::DisconnectCause cause) override;
  void onConnectionFailed(realtime::DisconnectCause cause) override;

 private:
  void setRatesAndNickname();
  void joinLobby();
  void createRandomRoom();
  void connectionLost();
  void moveCameraToRandomViewpoint();
  void setCarStoreActive(bool active);
  void fadeInGamePlaySound();  ///< the music gives way to the town's sound
  // The follow camera and the first-person view take the new avatar; its own parts go on the
  // layer the first-person view leaves out.
  void setUpCameras(engine::GameObject& avatar);
  ProductPtr starterCar() const;

  std::mt19937 random_{std::random_device{}()};
  bool listening_ = false;
  bool awaitingTicket_ = false;  ///< an identity ticket was asked for; the connect follows it
  bool reachable_ = true;  ///< reachability as last seen (the fall-back acts once per loss)
  size_t backHandler_ = 0;
};

}  // namespace rooms
