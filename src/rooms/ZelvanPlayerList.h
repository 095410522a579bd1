#pragma once
// The player list, on the town's "Main Camera" beside the room manager: a full-screen panel that
// ranks the room's players by their best drift of the run (the shared property "drift"), marks
// the local player's row, and offers on every other row a block button (their chat lines hidden
// on this device) and, while the version answer allows kicking, a paid kick.
//
// A kick is paid through the buy pop-up (KickPayment); once paid, kickPaidFor() tells the room (the
// kick line in the chat, the room property {kicked: kicker}), sends the target the call
// "kickThisPlayer" and asks the room service to take it out, which the service does whatever the
// target's device makes of the call, and shuts it out of the room for the service's cool-down.
// The local cool-down counts on the game server's time carried by the player record: a kicker may
// kick again once a refreshed record's timeStamp is more than kKickCooldownSeconds past
// lastTimeKicked.
//
// On the kicked device the service's notice (onKickedFromRoom) stores the kicker's name under
// "GKOBOP" and goes back to the menu, where KickedPlayerHandler shows it. The call alone, which any
// member can send without paying, only gets its sender checked and logged.
//
// Content, on "Main Camera":
//   { "type": "ZelvanPlayerList", "panel": "PlayerList", "rowTemplate": "PlayerListRow",
//     "rowBackgroundBlack": [...], "rowBackgroundTarvexYellow": [...], "textWhiteColor": [...],
//     "textBlackColor": [...], "textGreenColor": [...], "textRedColor": [...] }
// The panel template (content/templates/PlayerList.json) holds "ShowButton" (opens the list from
// the play screen) and "Panel" (its canvas group) with "Panel/Card/..." (title, room name, exit,
// headers, the information buttons and "Rows", where the ten copies of the row template go: each
// with "Number", "Username", "Drift", and the buttons "Block" and "Kick", each with "Label").
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Texture.h"
#include "platform/realtime/Player.h"
#include "platform/realtime/RealtimeListener.h"
#include "rooms/PaidKick.h"

namespace engine {
class Button;
class CanvasGroup;
class GameObject;
class Image;
class Text;
}  // namespace engine
namespace realtime {
struct RpcCall;
}

namespace rooms {

class zelvanNetworkManager;

struct playerRowButton {
  engine::Ref<engine::GameObject> buttonGameobject;
  engine::Ref<engine::Button> buttonComponent;
  engine::Ref<engine::Text> textComponent;
};

struct playerRow {
  engine::Ref<engine::GameObject> rowGameobject;
  engine::Ref<engine::Image> rowContainerImage;
  engine::Ref<engine::Text> number, username, drift;
  playerRowButton blockButton, kickButton;
};

struct playerAndDriftList {
  realtime::Player player;  ///< actor id and nickname (left as it was in an empty entry)
  int32_t drift = -1;       ///< -1: an empty entry
};

class ZelvanPlayerList : public engine::Component, public realtime::RealtimeListener, public KickTargets {
  ENGINE_COMPONENT(ZelvanPlayerList)
 public:
  static constexpr size_t kRows = 10;
  static constexpr double kKickCooldownSeconds = 150;  ///< game-server seconds between two kicks
  static constexpr const char* kKickCall = "kickThisPlayer";
  static constexpr const char* kKickerKey = "GKOBOP";  ///< stored: who kicked this player

  struct Shared {
    bool isWindowVisible = false;  ///< the list is open
  };
  static Shared& shared(engine::Device& device);
  static ZelvanPlayerList* instance(engine::Device& device);

  engine::Ref<zelvanNetworkManager> networkManager;
  std::string banBtnString, kickPlayerString;
  bool canKick = false;  ///< the cool-down is over
  std::vector<realtime::Player> potentialKick;  ///< picked for a kick, not yet confirmed or cancelled
  engine::Ref<engine::GameObject> playerListContainer;
  engine::Ref<engine::Text> playersListTitle, roomName;
  engine::Ref<engine::Button> exitButton;
  engine::Ref<engine::Text> usernameHeader, driftHeader, blockHeader, kickHeader;
  std::array<playerRow, kRows> playerRows;
  engine::Color rowBackgroundBlack{0.06f, 0.07f, 0.1f, 0.92f};
  engine::Color rowBackgroundTarvexYellow{0.96f, 0.72f, 0.14f, 1};
  engine::Color textWhiteColor{1, 1, 1, 1};
  engine::Color textBlackColor{0.06f, 0.06f, 0.08f, 1};
  engine::Color textGreenColor{0.35f, 0.9f, 0.42f, 1};
  engine::Color textRedColor{1, 0.3f, 0.26f, 1};
  engine::Ref<engine::CanvasGroup> canvasGroupComponent;
  std::array<playerAndDriftList, kRows> listUsedForSort;
  int32_t driftValue = 0;

  // ---- buttons ----
  void showPlayerListGuiEvent();
  void exitButtonGuiEvent(bool forcedExit);
  void roomNameInfoGuiEvent();
  void driftInfoGuiEvent();
  void blockInfoGuiEvent();
  void kickInfoGuiEvent();

  // ---- ranking ----
  // The player's "drift", or 0 when it has none.
  static int32_t getPlayerDrift(const realtime::Player& player);
  // Fills and sorts the ten entries from the room's players (best drift first, empty ones last).
  void fillSortBuffer();
  // Whether the panel shows now (open, in a room, spawned, the ruby store not over it).
  bool live() const;

  // ---- kicking ----
  void initiateKick(const realtime::Player& kPlayer, const std::string& kPlayerName);
  void setLastTimeKicked();
  void playerKickCooldown();
  // ---- the buy pop-up's side of a kick (KickTargets) ----
  std::optional<int32_t> potentialKickTarget() const override;
  void clearPotentialKick() override { potentialKick.clear(); }
  bool isWindowVisible() const override;
  // The buy pop-up took the price: the kick of this player (the first of potentialKick) goes ahead.
  void kickPaidFor(int32_t actorId) override;
  // On the kicked device: the service took this player out for a kick by `kickerUsername`.
  void kickedBy(const std::string& kickerUsername);

  void configure(const nlohmann::json& settings) override;
  void awake() override;
  void start() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  void fixedUpdate() override;
  void update() override;

  // ---- room service reports ----
  void onJoinedRoom() override;
  void onKickedFromRoom(const realtime::Player& kicker) override;
  void onKickFailed(realtime::Reason reason) override;

 private:
  void kickThisPlayer(const realtime::RpcCall& call);
  void kickButtonClicked(const realtime::Player& target);
  void drawRows();
  void setRowTexts(playerRow& row, const std::string& number, const std::string& name, const std::string& drift,
                   engine::Color color);
  void fadePanel();
  void showInfo(const std::vector<std::string>& lines);

  std::string panelPath_ = "PlayerList";
  std::string rowTemplate_ = "PlayerListRow";
  engine::Ref<engine::CanvasGroup> showButtonGroup_;
  engine::Ref<engine::Text> showButtonLabel_;
  bool listening_ = false;
  bool registered_ = false;
  bool kickedOut_ = false;  ///< this stay in the room ended with a kick (heard once)
  size_t closeListener_ = 0;
};

}  // namespace rooms
