#include "rooms/ChatManager.h"

#include <algorithm>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "driving/SceneReferences.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Utf8.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/gui/Button.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/InputField.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/ScrollRect.h"
#include "engine/gui/Text.h"
#include "engine/render/ContentValues.h"
#include "platform/realtime/NetworkView.h"
#include "platform/realtime/RealtimeClient.h"
#include "platform/text/ArabicShaper.h"
#include "rooms/AccountLink.h"
#include "rooms/SwearWords.h"
#include "rooms/zelvanNetworkManager.h"
#include "screens/CanvasFade.h"
#include "screens/ClickSound.h"
#include "screens/StoreWindow.h"
#include "strings/zelvan_strings.h"

namespace rooms {

namespace {

// Combining marks: they stack on the letter before them, so a line of hundreds of them grows
// out of its cell. The blocks of marks of the scripts our players type, and the generic ones.
bool isCombiningMark(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0483 && c <= 0x0489) || (c >= 0x0591 && c <= 0x05C7) ||
         (c >= 0x0610 && c <= 0x061A) || (c >= 0x064B && c <= 0x065F) || c == 0x0670 ||
         (c >= 0x06D6 && c <= 0x06ED && c != 0x06DD && c != 0x06DE && c != 0x06E5 && c != 0x06E6 && c != 0x06E9) ||
         (c >= 0x08D3 && c <= 0x08FF) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
         (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

// Characters that must not reach the window: controls (C0, DEL, C1), the direction marks,
// embeddings, overrides and isolates (they would turn the rest of a line or the shaper's order
// around), and the byte-order mark.
bool isDropped(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

bool isLineBreak(char32_t c) { return c == U'\n' || c == U'\r' || c == U'\t' || c == 0x2028 || c == 0x2029; }

std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

ChatManager* ChatManager::instance(engine::Device& device) {
  zelvanNetworkManager* manager = zelvanNetworkManager::instance(device);
  return manager ? manager->getComponent<ChatManager>() : nullptr;
}

std::string ChatManager::cleanLine(std::string_view text) {
  std::u32string out;
  size_t marks = 0;
  for (char32_t c : engine::utf8::decode(text)) {
    if (out.size() >= kMaxLineChars) break;
    if (isLineBreak(c)) c = U' ';
    else if (isDropped(c)) continue;
    if (isCombiningMark(c)) {
      if (out.empty() || ++marks > kMaxMarksInARow) continue;
    } else {
      marks = 0;
    }
    out.push_back(c);
  }
  return engine::utf8::encode(out);
}

// ---- life cycle ---------------------------------------------------------------------------------

void ChatManager::configure(const nlohmann::json& s) {
  windowPath_ = s.value("window", windowPath_);
  cellTemplate_ = s.value("cellTemplate", cellTemplate_);
  if (s.contains("textWhiteColor")) textWhiteColor = engine::colorFromJson(s["textWhiteColor"]);
  if (s.contains("textRedColor")) textRedColor = engine::colorFromJson(s["textRedColor"]);
}

void ChatManager::awake() {
  networkManager = getComponent<zelvanNetworkManager>();
  engine::GameObject* window = driving::objectAt(*this, windowPath_, "window");
  if (!window) return;
  windowGroup_ = window->getComponent<engine::CanvasGroup>();
  chatWindowOpened = window->find("Opened");
  chatWindowClosed = window->find("Closed");
  const std::string opened = windowPath_ + "/Opened/";
  msgToSend = driving::componentAt<engine::InputField>(*this, opened + "Input", "msgToSend");
  inputFeildPlaceHolder = driving::componentAt<engine::Text>(*this, opened + "Input/Placeholder", "placeholder");
  chatScrollRect = driving::componentAt<engine::ScrollRect>(*this, opened + "Lines", "chatScrollRect");
  cellsParent_ = window->find("Opened/Lines/Content");
  const engine::Ref<ChatManager> self(this);
  auto bind = [&](const std::string& path, void (ChatManager::*handler)()) {
    if (auto button = driving::componentAt<engine::Button>(*this, windowPath_ + "/" + path, path.c_str()))
      button->onClick.addListener([self, handler] {
        if (ChatManager* c = self.get()) (c->*handler)();
      });
  };
  // The list's content, before the scroll view's own start (which runs once the window first shows).
  if (engine::ScrollRect* scroll = chatScrollRect.get(); scroll && !scroll->content && cellsParent_)
    scroll->content = cellsParent_->getComponent<engine::RectTransform>();
  // The player's own scrolling decides whether the list keeps following the newest line.
  if (engine::ScrollRect* scroll = chatScrollRect.get())
    scroll->onValueChanged.addListener([self](engine::Vec2 position) {
      if (ChatManager* c = self.get()) c->followNewest_ = position.y <= kAtBottom;
    });
  bind("Opened/Send", &ChatManager::sendMessegeGuiEvent);
  bind("Opened/Close", &ChatManager::closeChatWindowGuiEvent);
  bind("Closed/Open", &ChatManager::openChatWindowGuiEvent);
  if (engine::InputField* field = msgToSend.get()) {
    field->characterLimit = static_cast<int>(kMaxLineChars);
    if (engine::GameObject* t = field->gameObject().find("Text")) field->textComponent = t->getComponent<engine::Text>();
    field->placeholder = inputFeildPlaceHolder.get();
    // What is typed stays in logical order; it shows shaped, as the line will.
    field->displayForm = [](const std::string& typed) { return platform::text::ArabicShaper::reshapeSentence(typed); };
  }
  openLabel_ = driving::componentAt<engine::Text>(*this, windowPath_ + "/Closed/Open/Label", "open label");

  if (engine::GameObject* parent = cellsParent_.get()) {
    for (size_t i = 0; i < kCells; ++i) {
      engine::GameObject* cell = device().scenes().build(nlohmann::json{{"template", cellTemplate_}}, parent);
      cell->setName("Cell" + std::to_string(i));
      chatCellStruct& c = chatCellStructArray[i];
      c.chatCellGameobject = cell;
      if (engine::GameObject* t = cell->find("Sender")) c.usernameAndTitleText = t->getComponent<engine::Text>();
      if (engine::GameObject* t = cell->find("Message")) c.message = t->getComponent<engine::Text>();
      if (engine::GameObject* t = cell->find("Notice")) c.announcment = t->getComponent<engine::Text>();
    }
  }
}

void ChatManager::start() {
  resetCells();
  bannedPlayersList.clear();
  if (engine::Text* placeholder = inputFeildPlaceHolder.get())
    placeholder->text = strings::zelvan_strings::of(device()).enterYourTextHereString;
  if (engine::Text* label = openLabel_.get()) label->text = strings::zelvan_strings::of(device()).messageString;
  // The chat's own sound among the sound manager's sources, by its clip's name.
  if (engine::GameObject* sounds = world().find("soundManager"))
    for (engine::AudioSource* source : sounds->getComponents<engine::AudioSource>())
      if (source->clip && source->clip->name() == "chatNotificationSound") chatSound = source;
}

void ChatManager::onEnable() {
  if (!registered_) {
    if (networkManager)
      if (realtime::NetworkView* view = networkManager->mainCameraNetworkView.get()) {
        const engine::Ref<ChatManager> self(this);
        view->registerRpc(kRoomCall, [self](const realtime::RpcCall& call) {
          if (ChatManager* c = self.get()) c->receiveRoomLine(call);
        });
        view->registerRpc(kKickCall, [self](const realtime::RpcCall& call) {
          if (ChatManager* c = self.get()) c->receiveKickLine(call);
        });
        registered_ = true;
      }
  }
  // Every stay in the town starts with an empty window and nobody blocked.
  resetCells();
  bannedPlayersList.clear();
  fades_.clear();
  followNewest_ = true;
  showWindow(false);
}

void ChatManager::update() {
  // The window is part of the play screen: there while the player is in the town and no
  // full-screen window covers it.
  if (engine::CanvasGroup* group = windowGroup_.get()) {
    const auto& s = zelvanNetworkManager::shared(device());
    screens::CanvasFade::fade(*group, s.playerSpwaned && !s.iSThereAWindowOnAfullScreenMode,
                              device().time().deltaTime());
  }
  // A list that follows its newest line stays at its bottom when its size changes (another screen
  // size, a line that wraps differently). A closed window is not measured: it opens at its bottom.
  if (engine::ScrollRect* scroll = chatScrollRect.get(); scroll && followNewest_ && windowOpen() && !scroll->dragging())
    if (scroll->content && scroll->content->anchoredPosition.y != newestLineOffset()) scrollToNewest();
  const float now = device().time().unscaledTime();
  std::erase_if(fades_, [&](const Fade& f) {
    engine::Text* text = f.text.get();
    if (!text) return true;
    const float a = std::clamp((now - f.startedAt) / kLineFadeSeconds, 0.0f, 1.0f);
    text->color.a = a;
    return a >= 1;
  });
}

// ---- sending ------------------------------------------------------------------------------------

void ChatManager::sendChatMessage(chatChannel channel, const std::string& messageToSend,
                                  const std::string& kickedPlayerName) {
  if (trimmed(messageToSend).empty()) return;
  realtime::NetworkView* view = networkManager ? networkManager->mainCameraNetworkView.get() : nullptr;
  switch (channel) {
    case chatChannel::kick:
      // Only the name travels; every device writes the notice in its own language.
      if (view) view->rpc(kKickCall, realtime::RpcTarget::All, cleanLine(kickedPlayerName));
      break;
    case chatChannel::general: {
      chatCellTextColor = textWhiteColor;
      useGeneralChatCell = true;
      AccountLink* account = AccountLink::of(device());
      addMessageToChatStack(account ? account->userName() : std::string(), messageToSend, false);
      break;
    }
    case chatChannel::room:
      if (view) view->rpc(kRoomCall, realtime::RpcTarget::All, cleanLine(messageToSend));
      else log().warn("Chat: no room view to send the line through");
      break;
  }
}

void ChatManager::receiveChatMessageGeneralChannal(const std::string& senderUserName, const std::string& messageSent) {
  chatCellTextColor = textWhiteColor;
  useGeneralChatCell = true;
  addMessageToChatStack(senderUserName, messageSent, false);
}

void ChatManager::sendMessegeGuiEvent() {
  engine::InputField* field = msgToSend.get();
  if (field) {
    sendChatMessage(chatChannel::room, SwearWords::profanityFilter(field->text()), "");
    field->setText("");
  }
  if (engine::AudioSource* sound = chatSound.get()) sound->play();
}

// ---- receiving ----------------------------------------------------------------------------------

void ChatManager::receiveRoomLine(const realtime::RpcCall& call) {
  if (isPlayerBanned(call.sender.actorId)) return;
  const std::string line = cleanLine(call.arg(0).asString());
  log().info("Chat: {}:{}", call.sender.nickname, line);
  useGeneralChatCell = false;
  addMessageToChatStack(call.sender.nickname, platform::text::ArabicShaper::reshapeSentence(line), false);
}

void ChatManager::receiveKickLine(const realtime::RpcCall& call) {
  // Never blocked: everyone hears who was kicked and by whom.
  const std::string kicked = cleanLine(call.arg(0).asString());
  const std::string notice = platform::text::ArabicShaper::fix(kicked) +
                             strings::zelvan_strings::of(device()).kickPlayerChatString +
                             platform::text::ArabicShaper::fix(call.sender.nickname);
  log().info("Chat: {} was kicked by {}", kicked, call.sender.nickname);
  chatCellTextColor = textRedColor;
  useGeneralChatCell = true;
  addMessageToChatStack(call.sender.nickname, notice, true);
}

// ---- blocking -----------------------------------------------------------------------------------

void ChatManager::addPlayerToBanList(int32_t playerID) { bannedPlayersList.push_back(playerID); }

void ChatManager::removePlayerFromBanList(int32_t playerID) {
  auto it = std::find(bannedPlayersList.rbegin(), bannedPlayersList.rend(), playerID);
  if (it != bannedPlayersList.rend()) bannedPlayersList.erase(std::next(it).base());
}

bool ChatManager::isPlayerBanned(int32_t playerID) const {
  return std::find(bannedPlayersList.begin(), bannedPlayersList.end(), playerID) != bannedPlayersList.end();
}

// ---- the window ---------------------------------------------------------------------------------

void ChatManager::playClick() { screens::ClickSound::play(device()); }

void ChatManager::showWindow(bool opened) {
  if (engine::GameObject* o = chatWindowOpened.get()) o->setActive(opened);
  if (engine::GameObject* c = chatWindowClosed.get()) c->setActive(!opened);
}

bool ChatManager::windowOpen() const {
  const engine::GameObject* opened = chatWindowOpened.get();
  return opened && opened->activeSelf();
}

void ChatManager::openChatWindowGuiEvent() {
  playClick();
  showWindow(true);
  // It opens at the newest line, whatever the player had scrolled to before closing it.
  followNewest_ = true;
  scrollToNewest();
}

float ChatManager::newestLineOffset() const {
  const engine::ScrollRect* scroll = chatScrollRect.get();
  const engine::RectTransform* content = scroll ? scroll->content.get() : nullptr;
  const engine::RectTransform* view = scroll ? scroll->viewRect() : nullptr;
  if (!content || !view) return 0;
  // The content hangs from the top of the list: at offset 0 its first line is at the list's top,
  // and the bottom shows once it is raised by all it is taller than the list.
  return std::max(0.0f, content->canvasRect().height - view->canvasRect().height);
}

void ChatManager::scrollToNewest() {
  engine::ScrollRect* scroll = chatScrollRect.get();
  engine::RectTransform* content = scroll ? scroll->content.get() : nullptr;
  if (!content) return;
  scroll->velocity = {0, 0};
  content->anchoredPosition.y = newestLineOffset();
}

void ChatManager::keepReadingPlace(int lines) {
  engine::ScrollRect* scroll = chatScrollRect.get();
  engine::RectTransform* content = scroll ? scroll->content.get() : nullptr;
  if (!content) return;
  // The content hangs from the top of the list: a larger offset shows lines further down.
  content->anchoredPosition.y = std::max(0.0f, content->anchoredPosition.y + static_cast<float>(lines) * kCellHeight);
}

void ChatManager::closeChatWindowGuiEvent() {
  playClick();
  showWindow(false);
}

// ---- the lines ----------------------------------------------------------------------------------

void ChatManager::resetCells() {
  for (chatCellStruct& cell : chatCellStructArray) {
    if (engine::GameObject* go = cell.chatCellGameobject.get()) go->setActive(false);
    for (auto* text : {cell.usernameAndTitleText.get(), cell.message.get(), cell.announcment.get()})
      if (text) text->text.clear();
  }
  layOutCells();
}

size_t ChatManager::activeCells() const {
  size_t n = 0;
  for (const chatCellStruct& cell : chatCellStructArray)
    if (const engine::GameObject* go = cell.chatCellGameobject.get(); go && go->activeSelf()) ++n;
  return n;
}

std::vector<std::string> ChatManager::shownLines() const {
  std::vector<std::string> lines;
  for (const chatCellStruct& cell : chatCellStructArray) {
    const engine::GameObject* go = cell.chatCellGameobject.get();
    if (!go || !go->activeSelf()) continue;
    const engine::Text* notice = cell.announcment.get();
    if (notice && !notice->text.empty()) {
      lines.push_back(notice->text);
    } else {
      const engine::Text* sender = cell.usernameAndTitleText.get();
      const engine::Text* message = cell.message.get();
      lines.push_back((sender ? sender->text : std::string()) + ": " + (message ? message->text : std::string()));
    }
  }
  return lines;
}

void ChatManager::addMessageToChatStack(const std::string& sender, const std::string& message, bool kicking) {
  auto isActive = [](const chatCellStruct& c) {
    const engine::GameObject* go = c.chatCellGameobject.get();
    return go && go->activeSelf();
  };
  size_t count = 0;
  chatCellStruct* target = nullptr;
  const bool full = isActive(chatCellStructArray[kCells - 1]);
  if (full) {
    // Full: the oldest line's cell becomes the newest, at the bottom.
    std::rotate(chatCellStructArray.begin(), chatCellStructArray.begin() + 1, chatCellStructArray.end());
    target = &chatCellStructArray[kCells - 1];
    count = kCells;
  } else {
    for (size_t k = 0; k < kCells; ++k) {
      if (isActive(chatCellStructArray[k])) continue;
      target = &chatCellStructArray[k];
      if (engine::GameObject* go = target->chatCellGameobject.get()) go->setActive(true);
      count = k;
      break;
    }
  }
  if (!target) return;
  for (auto* text : {target->usernameAndTitleText.get(), target->message.get(), target->announcment.get()})
    if (text) text->color.a = 0;
  fillCell(*target, count, sender, message, kicking);
  layOutCells();

  // The newest line in view, unless the player is reading further up: then the lines in view stay
  // (with a full list every line moved up one cell as the oldest went).
  if (followNewest_) scrollToNewest();
  else if (full) keepReadingPlace(-1);
}

void ChatManager::fillCell(chatCellStruct& cell, size_t, const std::string& sender, const std::string& message,
                           bool kicking) {
  engine::Text* senderText = cell.usernameAndTitleText.get();
  engine::Text* messageText = cell.message.get();
  engine::Text* noticeText = cell.announcment.get();
  if (useGeneralChatCell) {
    if (senderText) senderText->text.clear();
    if (messageText) messageText->text.clear();
    if (noticeText) {
      noticeText->text = message;
      noticeText->color = chatCellTextColor;
      noticeText->color.a = 0;
      noticeText->bold = kicking;
      fadeIn(cell.announcment);
    }
  } else {
    if (senderText) senderText->text = platform::text::ArabicShaper::fix(sender);
    if (messageText) messageText->text = message;
    if (noticeText) noticeText->text.clear();
    fadeIn(cell.message);
    fadeIn(cell.usernameAndTitleText);
  }
}

void ChatManager::fadeIn(const engine::Ref<engine::Text>& text) {
  if (text) fades_.push_back(Fade{text, device().time().unscaledTime()});
}

void ChatManager::layOutCells() {
  // The lines stack from the top of the list in array order; the list's content grows with them.
  size_t shown = 0;
  for (chatCellStruct& cell : chatCellStructArray) {
    engine::GameObject* go = cell.chatCellGameobject.get();
    if (!go || !go->activeSelf()) continue;
    if (auto* rect = go->getComponent<engine::RectTransform>()) {
      rect->setAnchors({0, 1}, {1, 1});
      rect->pivot = {0.5f, 1};
      rect->anchoredPosition = {0, -static_cast<float>(shown) * kCellHeight};
      rect->sizeDelta = {0, kCellHeight};
    }
    ++shown;
  }
  if (engine::GameObject* parent = cellsParent_.get())
    if (auto* rect = parent->getComponent<engine::RectTransform>())
      rect->sizeDelta.y = static_cast<float>(shown) * kCellHeight;
}

}  // namespace rooms
