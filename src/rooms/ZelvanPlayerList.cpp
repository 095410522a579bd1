/*
 * Runs the town's player list: a window that ranks the room's players by their drift score and
 * offers a block and a kick button for the others. The buttons only change shared flags; the fixed
 * step reads these, fades the panel, and while it is live sorts the players again and redraws the
 * rows. A kick takes several steps: the click opens the payment pop-up, kickPaidFor carries the
 * kick out once paid, and the room service's answer arrives through the listener calls. On the
 * kicked player's device that answer, not the remote call, leads back to the landing scene. The
 * window flag and the town's flags live per device, outside the component.
 */
#include "rooms/ZelvanPlayerList.h"

#include <algorithm>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "account/UserInformation.h"
#include "driving/PlayerAccount.h"
#include "driving/SceneReferences.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Settings.h"
#include "engine/gui/Button.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/Image.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"
#include "engine/render/Camera.h"
#include "engine/render/ContentValues.h"
#include "platform/realtime/NetworkView.h"
#include "platform/realtime/RealtimeClient.h"
#include "platform/text/ArabicShaper.h"
#include "rooms/AccountLink.h"
#include "rooms/ChatManager.h"
#include "rooms/zelvanNetworkManager.h"
#include "screens/CanvasFade.h"
#include "screens/ClickSound.h"
#include "screens/CrossRoadsSceneHolder.h"
#include "screens/StoreWindow.h"
#include "screens/popUpManager.h"
#include "strings/zelvan_strings.h"

namespace rooms {

namespace {

constexpr float kRowHeight = 44;  ///< canvas units

using platform::text::ArabicShaper;

// A missing parent, child or Text gives null, so awake can look up a whole panel without checking
// each step; the users of these references check them instead.
engine::Text* textAt(engine::GameObject* parent, const char* path) {
  engine::GameObject* go = parent ? parent->find(path) : nullptr;
  return go ? go->getComponent<engine::Text>() : nullptr;
}

// A button missing from the row template leaves all three references empty, and drawRows then
// skips it.
playerRowButton rowButton(engine::GameObject* row, const char* name) {
  playerRowButton b;
  if (engine::GameObject* go = row->find(name)) {
    b.buttonGameobject = go;
    b.buttonComponent = go->getComponent<engine::Button>();
    b.textComponent = textAt(go, "Label");
  }
  return b;
}

}  // namespace

ZelvanPlayerList::Shared& ZelvanPlayerList::shared(engine::Device& device) { return device.global<Shared>(); }

// The list is looked up on the room manager's own object, so it must be attached beside
// zelvanNetworkManager. Null when there is no manager or it has no list.
ZelvanPlayerList* ZelvanPlayerList::instance(engine::Device& device) {
  zelvanNetworkManager* manager = zelvanNetworkManager::instance(device);
  return manager ? manager->getComponent<ZelvanPlayerList>() : nullptr;
}

// ---- life cycle ---------------------------------------------------------------------------------

void ZelvanPlayerList::configure(const nlohmann::json& s) {
  panelPath_ = s.value("panel", panelPath_);
  rowTemplate_ = s.value("rowTemplate", rowTemplate_);
  // Only colours present in the settings are replaced; the others keep their defaults.
  auto colour = [&](const char* key, engine::Color& into) {
    if (s.contains(key)) into = engine::colorFromJson(s[key]);
  };
  colour("rowBackgroundBlack", rowBackgroundBlack);
  colour("rowBackgroundTarvexYellow", rowBackgroundTarvexYellow);
  colour("textWhiteColor", textWhiteColor);
  colour("textBlackColor", textBlackColor);
  colour("textGreenColor", textGreenColor);
  colour("textRedColor", textRedColor);
}

// Finds the parts of the window, binds its buttons and builds the rows. Each missing level ends
// the setup early, so the references below it stay null and later code has to check them.
void ZelvanPlayerList::awake() {
  networkManager = getComponent<zelvanNetworkManager>();
  engine::Device* d = &device();
  // Registered before the panel lookup, so the signal is heard even without a panel. The listener
  // finds the list again through the device instead of holding this object; onDestroy removes it
  // by the kept handle.
  closeListener_ = zelvanNetworkManager::shared(device()).closeWindows.addListener([d] {
    if (ZelvanPlayerList* list = instance(*d)) list->exitButtonGuiEvent(true);
  });
  engine::GameObject* root = driving::objectAt(*this, panelPath_, "panel");
  if (!root) return;
  const engine::Ref<ZelvanPlayerList> self(this);
  // Adds a click handler when the object exists and has a Button. The handler gets the list
  // through a Ref, so a click after the list is gone does nothing.
  auto bind = [&](engine::GameObject* go, auto handler) {
    if (auto* button = go ? go->getComponent<engine::Button>() : nullptr)
      button->onClick.addListener([self, handler] {
        if (ZelvanPlayerList* list = self.get()) handler(*list);
      });
  };
  if (engine::GameObject* show = root->find("ShowButton")) {
    showButtonGroup_ = show->getComponent<engine::CanvasGroup>();
    showButtonLabel_ = textAt(show, "Label");
    bind(show, [](ZelvanPlayerList& l) { l.showPlayerListGuiEvent(); });
  }
  engine::GameObject* panel = root->find("Panel");
  if (!panel) return;
  canvasGroupComponent = panel->getComponent<engine::CanvasGroup>();
  engine::GameObject* card = panel->find("Card");
  playerListContainer = card;
  playersListTitle = textAt(card, "Title");
  roomName = textAt(card, "RoomName");
  if (engine::GameObject* exit = card ? card->find("Exit") : nullptr) {
    exitButton = exit->getComponent<engine::Button>();
    bind(exit, [](ZelvanPlayerList& l) { l.exitButtonGuiEvent(false); });
  }
  usernameHeader = textAt(card, "Headers/Username");
  driftHeader = textAt(card, "Headers/Drift");
  blockHeader = textAt(card, "Headers/Block");
  kickHeader = textAt(card, "Headers/Kick");
  if (card) {
    bind(card->find("RoomNameInfo"), [](ZelvanPlayerList& l) { l.roomNameInfoGuiEvent(); });
    bind(card->find("Headers/DriftInfo"), [](ZelvanPlayerList& l) { l.driftInfoGuiEvent(); });
    bind(card->find("Headers/BlockInfo"), [](ZelvanPlayerList& l) { l.blockInfoGuiEvent(); });
    bind(card->find("Headers/KickInfo"), [](ZelvanPlayerList& l) { l.kickInfoGuiEvent(); });
  }
  engine::GameObject* rows = card ? card->find("Rows") : nullptr;
  if (!rows) return;
  for (size_t i = 0; i < kRows; ++i) {
    engine::GameObject* go = device().scenes().build(nlohmann::json{{"template", rowTemplate_}}, rows);
    go->setName("Row" + std::to_string(i));
    // Rows are stacked downward from the container's origin: row 0 at y = 0, row 1 at -44, row 3
    // at -132.
    if (auto* rect = go->getComponent<engine::RectTransform>()) rect->anchoredPosition.y = -kRowHeight * static_cast<float>(i);
    playerRow& row = playerRows[i];
    row.rowGameobject = go;
    row.rowContainerImage = go->getComponent<engine::Image>();
    row.number = textAt(go, "Number");
    row.username = textAt(go, "Username");
    row.drift = textAt(go, "Drift");
    row.blockButton = rowButton(go, "Block");
    row.kickButton = rowButton(go, "Kick");
  }
}

void ZelvanPlayerList::start() {
  const auto& strings = strings::zelvan_strings::of(device());
  banBtnString = strings.banBtnString;
  kickPlayerString = strings.kickPlayerString;
  if (engine::Text* t = playersListTitle.get()) t->text = strings.playersList;
  if (engine::Text* t = showButtonLabel_.get()) t->text = strings.playersList;
  if (engine::Text* t = usernameHeader.get()) t->text = strings.username;
  if (engine::Text* t = driftHeader.get()) t->text = strings.drift;
  if (engine::Text* t = blockHeader.get()) t->text = banBtnString;
  if (engine::Text* t = kickHeader.get()) t->text = kickPlayerString;
  // canKick is worked out again once a second, starting one second from now, so the kick labels
  // turn green without any event when the cooldown ends.
  invokeRepeating([this] { playerKickCooldown(); }, 1, 1);
  potentialKick.clear();
}

// Can run many times in the component's life. listening_ keeps the listener from being added
// twice, and registered_, which onDisable leaves set, keeps the kick call to a single
// registration. The registration needs networkManager, which awake sets; if the view is not there
// yet, the next enable tries again.
void ZelvanPlayerList::onEnable() {
  kickedOut_ = false;
  if (!listening_) {
    realtime::RealtimeClient::of(device()).addListener(this);
    listening_ = true;
  }
  if (!registered_ && networkManager)
    if (realtime::NetworkView* view = networkManager->mainCameraNetworkView.get()) {
      const engine::Ref<ZelvanPlayerList> self(this);
      view->registerRpc(kKickCall, [self](const realtime::RpcCall& call) {
        if (ZelvanPlayerList* list = self.get()) list->kickThisPlayer(call);
      });
      registered_ = true;
    }
}

void ZelvanPlayerList::onDisable() {
  // Uses find and checks the result, so disabling also works when the device has no realtime
  // client.
  if (listening_)
    if (auto* c = realtime::RealtimeClient::find(device())) c->removeListener(this);
  listening_ = false;
}

// Disabling first takes this object off the client's listeners, which hold it by plain pointer;
// the listening_ flag makes this harmless if it was already disabled.
void ZelvanPlayerList::onDestroy() {
  onDisable();
  zelvanNetworkManager::shared(device()).closeWindows.removeListener(closeListener_);
}

// Joining a room allows a later kick to be handled again; see kickedBy.
void ZelvanPlayerList::onJoinedRoom() { kickedOut_ = false; }

// ---- the window ---------------------------------------------------------------------------------

void ZelvanPlayerList::showPlayerListGuiEvent() {
  screens::ClickSound::play(device());
  // Only the flags are set here. The full-screen flag also makes update fade the list's button
  // out, and fadePanel begins to show the panel at its next step if live() agrees.
  zelvanNetworkManager::shared(device()).iSThereAWindowOnAfullScreenMode = true;
  shared(device()).isWindowVisible = true;
}

// forcedExit is true when the closeWindows signal closes the list rather than a click, and then no
// click sound is played. The camera is switched on again here because fadePanel switches it off
// once the panel is fully shown.
void ZelvanPlayerList::exitButtonGuiEvent(bool forcedExit) {
  if (!forcedExit) screens::ClickSound::play(device());
  if (networkManager)
    if (engine::Camera* camera = networkManager->mainCamera.get()) camera->setEnabled(true);
  zelvanNetworkManager::shared(device()).iSThereAWindowOnAfullScreenMode = false;
  shared(device()).isWindowVisible = false;
}

void ZelvanPlayerList::showInfo(const std::vector<std::string>& lines) {
  // The pop-up plays the click itself.
  if (screens::popUpManager* popUps = screens::popUpManager::instance(device())) popUps->showInfoPopUp(lines);
  else screens::ClickSound::play(device());
}

void ZelvanPlayerList::roomNameInfoGuiEvent() { showInfo({strings::zelvan_strings::of(device()).roomNameInformation}); }
void ZelvanPlayerList::driftInfoGuiEvent() { showInfo({strings::zelvan_strings::of(device()).driftInformation}); }
void ZelvanPlayerList::blockInfoGuiEvent() { showInfo({strings::zelvan_strings::of(device()).blockInformation}); }
void ZelvanPlayerList::kickInfoGuiEvent() {
  const auto& s = strings::zelvan_strings::of(device());
  showInfo({s.kickInformationLine1, s.kickInformationLine2, s.kickInformationLine3});
}

// The panel shows and its rows are refreshed only while all of these hold: the window was asked
// for, the town's full-screen flag is still set, the client is in a room, the player has spawned
// and the ruby store is closed. As soon as one fails, fadePanel fades the panel out, even though
// isWindowVisible may still be true.
bool ZelvanPlayerList::live() const {
  const auto& town = zelvanNetworkManager::shared(device());
  const auto* client = realtime::RealtimeClient::find(device());
  return shared(device()).isWindowVisible && town.iSThereAWindowOnAfullScreenMode && client && client->inRoom() &&
         town.playerSpwaned && !screens::StoreWindow::rubyStoreVisibal(device());
}

void ZelvanPlayerList::update() {
  // The list's button is part of the play screen.
  if (engine::CanvasGroup* group = showButtonGroup_.get()) {
    const auto& s = zelvanNetworkManager::shared(device());
    screens::CanvasFade::fade(*group, s.playerSpwaned && !s.iSThereAWindowOnAfullScreenMode, device().time().deltaTime());
  }
}

void ZelvanPlayerList::fixedUpdate() {
  // An error while drawing is logged and costs the rest of this step only; the next step tries
  // again.
  try {
    fadePanel();
  } catch (const std::exception& e) {
    log().error("player list: {}", e.what());
  }
}

void ZelvanPlayerList::fadePanel() {
  engine::CanvasGroup* group = canvasGroupComponent.get();
  if (!group) return;
  const float step = device().time().deltaTime();
  if (!live()) {
    screens::CanvasFade::fadeOut(*group, step);
    return;
  }
  // Comparing takesInput before and after the fade finds the one step in which the panel becomes
  // fully shown. The room name and the camera are handled in that step alone, while the rows are
  // redrawn in every live step, also during the fade.
  const bool tookInput = screens::CanvasFade::takesInput(*group);
  screens::CanvasFade::fadeIn(*group, step);
  if (!tookInput && screens::CanvasFade::takesInput(*group)) {
    // Fully shown: the panel covers the view, so the town is not drawn behind it.
    if (const realtime::Room* room = realtime::RealtimeClient::of(device()).currentRoom())
      if (engine::Text* t = roomName.get()) t->text = ArabicShaper::fix(room->name());
    if (networkManager)
      if (engine::Camera* camera = networkManager->mainCamera.get()) camera->setEnabled(false);
  }
  fillSortBuffer();
  drawRows();
}

// ---- ranking ------------------------------------------------------------------------------------

int32_t ZelvanPlayerList::getPlayerDrift(const realtime::Player& player) {
  // A player without the property, or with one that is not an Int, counts as 0 and so still gets a
  // row; asInt is reached only after the type check.
  auto it = player.properties.find("drift");
  if (it == player.properties.end() || it->second.type() != realtime::Value::Type::Int) return 0;
  return it->second.asInt();
}

// Copies up to kRows players, in room order, into the buffer and sorts it by drift, highest first.
// Unused entries get -1, which puts them behind every score of 0 or more and tells drawRows to
// leave the row blank. Drifts of 50, 200 and 50 in a buffer of five become 200, 50, 50, -1, -1.
void ZelvanPlayerList::fillSortBuffer() {
  const realtime::Room* room = realtime::RealtimeClient::of(device()).currentRoom();
  const size_t count = room ? room->playerCount() : 0;
  for (size_t i = 0; i < kRows; ++i) {
    playerAndDriftList& entry = listUsedForSort[i];
    if (i < count) {
      const realtime::Player& p = room->players()[i];
      // Only the identity fields are copied, not the property map, because the drift is kept
      // beside them in the entry.
      entry.player = realtime::Player{.actorId = p.actorId, .nickname = p.nickname, .isLocal = p.isLocal};
      driftValue = getPlayerDrift(p);
      entry.drift = driftValue;
    } else {
      // The entry's old player stays in place, so drift must be checked before player is read.
      entry.drift = -1;
    }
  }
  // A stable sort keeps players with equal drift in room order, so tied rows do not swap places
  // from one step to the next.
  std::stable_sort(listUsedForSort.begin(), listUsedForSort.end(),
                   [](const playerAndDriftList& a, const playerAndDriftList& b) { return a.drift > b.drift; });
}

void ZelvanPlayerList::setRowTexts(playerRow& row, const std::string& number, const std::string& name,
                                   const std::string& drift, engine::Color color) {
  // Pairs each of the row's texts with its value; a text the template does not have is skipped.
  // The values are pointed to, not copied.
  for (auto [text, value] : {std::pair{row.number.get(), &number}, {row.username.get(), &name}, {row.drift.get(), &drift}})
    if (text) {
      text->text = *value;
      text->color = color;
    }
}

// Fills each row from the sorted buffer in one of three ways: blank, the local player, or another
// player. Only the last has buttons, so nobody can block or kick themselves from the list. It runs
// every live step, so whatever it adds to a row must first be cleared from the step before.
void ZelvanPlayerList::drawRows() {
  const int32_t me = realtime::RealtimeClient::of(device()).localActorId();
  AccountLink* account = AccountLink::of(device());
  const bool kicking = account && account->kickStatus();
  ChatManager* chat = networkManager ? networkManager->chatManagerComponent.get() : nullptr;
  const engine::Ref<ZelvanPlayerList> self(this);
  auto show = [](const playerRowButton& b, bool on) {
    if (engine::GameObject* go = b.buttonGameobject.get()) go->setActive(on);
  };
  for (size_t j = 0; j < kRows; ++j) {
    playerRow& row = playerRows[j];
    const playerAndDriftList& entry = listUsedForSort[j];
    engine::Image* background = row.rowContainerImage.get();
    if (entry.drift == -1) {
      setRowTexts(row, "", "", "", textWhiteColor);
      show(row.blockButton, false);
      show(row.kickButton, false);
      if (background) background->color = rowBackgroundBlack;
      continue;
    }
    // The rank is the buffer index plus one, so the entry at index 0 shows "1". The name is shaped
    // for display only; kicks use the unshaped nickname.
    const std::string rank = std::to_string(j + 1), name = ArabicShaper::fix(entry.player.nickname),
                      drift = std::to_string(entry.drift);
    if (entry.player.actorId == me) {
      setRowTexts(row, rank, name, drift, textBlackColor);
      show(row.blockButton, false);
      show(row.kickButton, false);
      if (background) background->color = rowBackgroundTarvexYellow;
      continue;
    }
    setRowTexts(row, rank, name, drift, textWhiteColor);
    if (background) background->color = rowBackgroundBlack;
    const int32_t actor = entry.player.actorId;

    show(row.blockButton, true);
    if (engine::Button* block = row.blockButton.buttonComponent.get()) {
      // The row may have belonged to another player a step ago, and without clearing, listeners
      // would pile up with every redraw, so that one click would act many times.
      block->onClick.removeAllListeners();
      const bool blocked = chat && chat->isPlayerBanned(actor);
      if (engine::Text* label = row.blockButton.textComponent.get()) {
        label->text = banBtnString;
        label->color = blocked ? textRedColor : textWhiteColor;
      }
      // actor and blocked are captured by value, so a click acts on the player and the state this
      // row was drawn with: a red label unblocks, a white one blocks. The chat is looked up again
      // at the click, as it may be gone by then.
      block->onClick.addListener([self, actor, blocked] {
        ZelvanPlayerList* list = self.get();
        ChatManager* c = list && list->networkManager ? list->networkManager->chatManagerComponent.get() : nullptr;
        if (!c) return;
        screens::ClickSound::play(list->device());
        if (blocked) c->removePlayerFromBanList(actor);
        else c->addPlayerToBanList(actor);
      });
    }

    show(row.kickButton, kicking);
    // Without the account's kick status the button is hidden, so its label and listeners need no
    // update.
    if (!kicking) continue;
    if (engine::Button* kick = row.kickButton.buttonComponent.get()) {
      kick->onClick.removeAllListeners();
      if (engine::Text* label = row.kickButton.textComponent.get()) {
        label->text = kickPlayerString;
        label->color = canKick ? textGreenColor : textRedColor;
      }
      // During the cooldown the button stays visible with a red label but has no listener from
      // here, so a click does nothing.
      if (canKick) {
        // A copy of the player, since the sort buffer is refilled at the next step while the
        // listener stays until it is replaced.
        const realtime::Player target = entry.player;
        kick->onClick.addListener([self, target] {
          if (ZelvanPlayerList* list = self.get()) list->kickButtonClicked(target);
        });
      }
    }
  }
}

// ---- kicking ------------------------------------------------------------------------------------

void ZelvanPlayerList::kickButtonClicked(const realtime::Player& target) {
  // A click kicks nobody yet. It opens the payment pop-up and notes the target in potentialKick;
  // without a pop-up nothing is noted, because a kick must be paid for first.
  screens::ClickSound::play(device());
  KickPayment* payment = KickPayment::find(world());
  if (!payment) {
    log().warn("Kick: there is no buy pop-up to pay for kicking {}; nothing is done", target.nickname);
    return;
  }
  log().info("Kick: asked to kick {}", target.nickname);
  payment->showKickPopUp(target.nickname);
  potentialKick.push_back(target);
}

std::optional<int32_t> ZelvanPlayerList::potentialKickTarget() const {
  if (potentialKick.empty()) return std::nullopt;
  return potentialKick.front().actorId;
}

bool ZelvanPlayerList::isWindowVisible() const { return shared(device()).isWindowVisible; }

// Carries out a kick whose price has been paid. The target is looked up by actor id again, because
// the player may have left while the pop-up was open. Then the chat is told, the room gets a
// property with the target's nickname as key and the kicker's as value, the kick itself is sent,
// and the cooldown starts.
void ZelvanPlayerList::kickPaidFor(int32_t actorId) {
  auto& client = realtime::RealtimeClient::of(device());
  const realtime::Player* inRoom = client.player(actorId);
  if (!inRoom) {
    // The pop-up checks this before it charges; a target gone in between is kicked no more.
    log().warn("Kick: player {} is no longer in the room; nothing is kicked", actorId);
    potentialKick.clear();
    return;
  }
  // Copied because the pointer refers to the client's own data, which the calls below may change.
  const realtime::Player target = *inRoom;
  const std::string me = client.localPlayer().nickname;
  // Blocks further kicks at once, instead of waiting for playerKickCooldown's next run to see the
  // new lastTimeKicked.
  canKick = false;
  if (networkManager)
    if (ChatManager* chat = networkManager->chatManagerComponent.get())
      chat->sendChatMessage(chatChannel::kick, "kick", target.nickname);
  client.setRoomProperties({{target.nickname, realtime::Value(me)}});
  initiateKick(target, me);
  setLastTimeKicked();
  potentialKick.clear();
  log().info("Kick: paid to kick {}", target.nickname);
}

// The remote call goes to the target alone and carries the kicker's nickname, which kickThisPlayer
// compares with the sender's. If the camera has no network view, the call is left out but the
// service is still asked.
void ZelvanPlayerList::initiateKick(const realtime::Player& kPlayer, const std::string& kPlayerName) {
  if (networkManager)
    if (realtime::NetworkView* view = networkManager->mainCameraNetworkView.get()) view->rpc(kKickCall, kPlayer, kPlayerName);
  // The service takes the player out itself, whatever its device makes of the call.
  realtime::RealtimeClient::of(device()).kickPlayer(kPlayer.actorId);
}

void ZelvanPlayerList::setLastTimeKicked() {
  account::UserInformation& record = driving::playerRecord(device());
  // A timeStamp of 0 or less counts as no known time and is not stored; playerKickCooldown uses
  // the same test.
  if (record.timeStamp > 0) record.lastTimeKicked = record.timeStamp;
}

// Does nothing while the town is missing or inactive, or the time is not known; canKick then keeps
// its last value. The comparison is strict, so kicking is still locked when exactly
// kKickCooldownSeconds have passed and opens one second later.
void ZelvanPlayerList::playerKickCooldown() {
  engine::GameObject* town = screens::CrossRoadsSceneHolder::GameObjectInstance(device());
  if (!town || !town->activeInHierarchy()) return;
  const account::UserInformation& record = driving::playerRecord(device());
  if (record.timeStamp <= 0) return;
  canKick = record.timeStamp - record.lastTimeKicked > kKickCooldownSeconds;
}

void ZelvanPlayerList::kickThisPlayer(const realtime::RpcCall& call) {
  const std::string kicker = call.arg(0).asString();
  // Only the player the call names may send it: the server stamps the true sender.
  if (call.sender.nickname.empty() || call.sender.nickname != kicker) {
    log().warn("Kick: a kick naming '{}' came from '{}' (player {}); ignored", kicker, call.sender.nickname,
               call.sender.actorId);
    return;
  }
  // The call alone proves no payment (any member can send it): the room service's own word,
  // which follows it for a kick that holds, is what takes this player out.
  log().info("Kick: {} kicks this player; waiting for the room service", kicker);
}

// The room service's own message that this player was taken out; unlike the remote call, it does
// lead out of the room.
void ZelvanPlayerList::onKickedFromRoom(const realtime::Player& kicker) { kickedBy(kicker.nickname); }

void ZelvanPlayerList::kickedBy(const std::string& kickerUsername) {
  // Only the first kick since enabling or joining a room counts; a repeated message would
  // otherwise save the name and start the scene change again.
  if (kickedOut_) return;
  kickedOut_ = true;
  log().info("Kicked out of the room by {}", kickerUsername);
  // The kicker's name is written to the settings before the scene changes, so it can still be read
  // once this list is gone.
  device().settings().setString(kKickerKey, kickerUsername);
  device().settings().save();
  if (networkManager) networkManager->moveToLandingScene(true);
}

// The price was charged before the service was asked, so a refusal has to give it back; without a
// payment pop-up in the world only the warning is logged.
void ZelvanPlayerList::onKickFailed(realtime::Reason reason) {
  log().warn("Kick: the room service refused the kick ({}); its price goes back", realtime::protocol::reasonName(reason));
  if (KickPayment* payment = KickPayment::find(world())) payment->refundKick();
}

}  // namespace rooms
