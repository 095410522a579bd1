/*
 * Plays one scripted action through the same controls a player touches, as a state machine that
 * update moves on by at most one stage a frame. After the spawn the action picks one of two paths,
 * chat or kick, and both end in Done. next changes the stage and restarts its clock and its pause
 * in frames. Setting wait_ alone pauses within a stage without restarting the clock. A tap that
 * finds no control is simply tried again on the next update.
 */
#include "rooms/RoomBot.h"

#include <spdlog/spdlog.h>

#include "engine/core/Device.h"
#include "engine/core/World.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/GuiSystem.h"
#include "engine/gui/InputField.h"
#include "engine/gui/Text.h"
#include "engine/input/Input.h"
#include "platform/realtime/RealtimeClient.h"
#include "rooms/ChatManager.h"
#include "rooms/PaidKick.h"
#include "rooms/ZelvanPlayerList.h"
#include "rooms/zelvanNetworkManager.h"

namespace rooms {

// With 3 frames the next three updates only count down and the fourth one acts, which gives the
// screen time to follow the last tap.
void RoomBot::next(Stage stage, int frames) {
  stage_ = stage;
  since_ = device().time().time();
  wait_ = frames;
}

bool RoomBot::tap(const std::string& pathEnd) {
  engine::GuiSystem& gui = engine::GuiSystem::of(device());
  const engine::GuiControl* control = gui.findControlAt(pathEnd);
  return control && gui.tapControl(control->id);
}

void RoomBot::update() {
  if (stage_ == Stage::Done) return;
  if (wait_ > 0) {
    --wait_;
    return;
  }
  auto& client = realtime::RealtimeClient::of(device());
  const double waited = device().time().time() - since_;
  ChatManager* chat = ChatManager::instance(device());
  ZelvanPlayerList* list = ZelvanPlayerList::instance(device());
  // The row of the player to kick, as the list shows it now.
  auto rowOf = [&](const std::string& name) -> const playerRow* {
    // The pointer leads into the list's rows, so it is looked up afresh in each update and not
    // kept.
    if (!list) return nullptr;
    for (const playerRow& row : list->playerRows)
      if (row.username && row.username->text == name) return &row;
    return nullptr;
  };
  auto present = [&](const std::string& name) {
    if (const realtime::Room* room = client.currentRoom())
      for (const auto& p : room->players())
        if (!p.isLocal && (name.empty() || p.nickname == name)) return true;
    return false;
  };
  switch (stage_) {
    case Stage::WaitSpawn:
      if (!zelvanNetworkManager::shared(device()).playerSpwaned) return;
      // Whatever is not "chat" takes the kick path.
      next(action == "chat" ? Stage::WaitOthers : Stage::WaitTarget);
      break;
    case Stage::WaitOthers:
      // A line said to an empty room reaches nobody.
      if (present("") || waited > kWaitForOthersSeconds) next(Stage::OpenWindow);
      break;
    case Stage::OpenWindow:
      if (chat && chat->chatWindowOpened && chat->chatWindowOpened->activeSelf()) next(Stage::TapField);
      else if (tap("ChatWindow/Closed/Open")) {
        log().info("bot: opened the chat window");
        wait_ = 5;
      }
      break;
    case Stage::TapField:
      if (tap("ChatWindow/Opened/Input")) next(Stage::Type);
      break;
    case Stage::Type:
      if (!chat || !chat->msgToSend || !chat->msgToSend->isFocused()) {
        // typeText goes to the focused field, so a lost focus means tapping the field again first.
        next(Stage::TapField);
        break;
      }
      engine::Input::of(device()).typeText(argument);
      next(Stage::Send);
      break;
    case Stage::Send:
      if (tap("ChatWindow/Opened/Send")) {
        log().info("bot: sent the chat line '{}'", argument);
        next(Stage::Done, 0);
      }
      break;
    case Stage::WaitTarget:
      if (!present(argument)) return;
      // Both waits have no time limit; the bot stays here until the player is present and the list
      // allows a kick.
      if (!list || !list->canKick) return;  // the cool-down, on the game server's time
      next(Stage::OpenList);
      break;
    case Stage::OpenList:
      // Full alpha means the list has finished fading in; until then the show button is tried
      // again after each pause.
      if (list && list->canvasGroupComponent && list->canvasGroupComponent->alpha >= 1) {
        next(Stage::TapKick);
      } else if (tap("PlayerList/ShowButton")) {
        log().info("bot: opened the player list");
        wait_ = 10;
      }
      break;
    case Stage::TapKick: {
      const playerRow* row = rowOf(argument);
      if (!row || !row->rowGameobject) return;
      // Checked before the row's button is pressed, so that no kick is begun that cannot be paid
      // for.
      if (!KickPayment::find(world())) {
        log().warn("bot: there is no buy pop-up to pay for kicking {}; the kick waits for it", argument);
        next(Stage::Done, 0);
        break;
      }
      if (tap("Rows/" + row->rowGameobject->name() + "/Kick")) {
        log().info("bot: pressed kick on {}'s row", argument);
        // The pause lets the press fill potentialKick; an empty list read too early would pass for
        // a paid kick.
        next(Stage::Confirm, 10);
      }
      break;
    }
    case Stage::Confirm:
      // The pop-up takes the tap once it has faded in; until the list's kick is paid for, the
      // bot taps its buy button again now and then, as a player would.
      if (list && list->potentialKick.empty()) {
        log().info("bot: paid to kick {}", argument);
        next(Stage::Done, 0);
      } else if (waited > 10) {
        log().warn("bot: the buy pop-up took no payment for the kick");
        next(Stage::Done, 0);
      } else if (tap("buyButtonPopUp")) {
        log().info("bot: pressed the buy pop-up's buy button");
        // Only wait_ is set, so the 10 second limit above still counts from the entry into this
        // stage.
        wait_ = 10;
      }
      break;
    case Stage::Done:
      break;
  }
}

}  // namespace rooms
