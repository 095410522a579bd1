#pragma once
// The room chat, on the town's "Main Camera" beside the room manager: a window of ten lines with
// three channels.
//   room     what players type, after the profanity filter, to everyone in the room (the sender
//            included) through the room service: the call "receiveChatMessageRoom"
//   general  notices of this device only (players joining and leaving the room)
//   kick     the notice of a paid kick, to everyone: "receiveChatMessageKickChannal"
// Each player may block others (by actor id): their room lines are dropped here on arrival.
//
// The list opens at its newest line and stays there as lines arrive, unless the player has
// scrolled up to read: then the lines in view stay in view until the player scrolls back down to
// the newest or opens the window again.
//
// A line from the room is text from outside: it is cleaned (no control or direction-override
// characters, at most kMaxLineChars characters, no pile of combining marks) and shaped line by
// line for Arabic before it is shown, so no sender can break the window's layout.
//
// Content, on "Main Camera":
//   { "type": "ChatManager", "window": "ChatWindow", "cellTemplate": "ChatCell",
//     "textWhiteColor": [r, g, b, a], "textRedColor": [r, g, b, a] }
// The window template (content/templates/ChatWindow.json) holds "Opened" (the line list
// "Opened/Lines" with its content "Opened/Lines/Content", the field "Opened/Input", the buttons
// "Opened/Send" and "Opened/Close") and "Closed" (the button "Closed/Open"); the manager puts ten
// copies of the cell template (children "Sender", "Message", "Notice") into the list.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Texture.h"

namespace engine {
class AudioSource;
class Button;
class CanvasGroup;
class GameObject;
class InputField;
class ScrollRect;
class Text;
}  // namespace engine
namespace realtime {
struct RpcCall;
}

namespace rooms {

class zelvanNetworkManager;

enum class chatChannel : int32_t { room = 0, general = 1, kick = 2 };

// One line of the window: a sender and a message, or a one-line notice instead.
struct chatCellStruct {
  engine::Ref<engine::GameObject> chatCellGameobject;
  engine::Ref<engine::Text> usernameAndTitleText;
  engine::Ref<engine::Text> message;
  engine::Ref<engine::Text> announcment;
};

class ChatManager : public engine::Component {
  ENGINE_COMPONENT(ChatManager)
 public:
  static constexpr size_t kCells = 10;
  static constexpr size_t kMaxLineChars = 100;    ///< characters of a line, typed or received
  static constexpr size_t kMaxMarksInARow = 3;    ///< combining marks kept on one letter
  static constexpr float kLineFadeSeconds = 0.8f;  ///< a new line's texts fade in (unscaled time)
  static constexpr float kCellHeight = 58;         ///< canvas units
  static constexpr const char* kRoomCall = "receiveChatMessageRoom";
  static constexpr const char* kKickCall = "receiveChatMessageKickChannal";

  engine::Ref<zelvanNetworkManager> networkManager;
  engine::Ref<engine::AudioSource> chatSound;
  std::vector<int32_t> bannedPlayersList;  ///< blocked players' actor ids (this device, this stay)
  engine::Ref<engine::InputField> msgToSend;
  engine::Ref<engine::GameObject> chatWindowOpened, chatWindowClosed;
  engine::Ref<engine::ScrollRect> chatScrollRect;
  engine::Ref<engine::Text> inputFeildPlaceHolder;
  std::array<chatCellStruct, kCells> chatCellStructArray;  ///< top to bottom
  engine::Color chatCellTextColor{1, 1, 1, 1};  ///< of the next notice
  bool useGeneralChatCell = false;              ///< the next line is a notice
  engine::Color textWhiteColor{1, 1, 1, 1};
  engine::Color textRedColor{1, 0.32f, 0.28f, 1};

  static ChatManager* instance(engine::Device& device);

  // ---- what other parts call ----
  void sendChatMessage(chatChannel chatChannelUsed, const std::string& messageToSend,
                       const std::string& kickedPlayerName);
  void receiveChatMessageGeneralChannal(const std::string& senderUserName, const std::string& messageSent);
  void addPlayerToBanList(int32_t playerID);
  void removePlayerFromBanList(int32_t playerID);
  bool isPlayerBanned(int32_t playerID) const;

  // ---- buttons ----
  void sendMessegeGuiEvent();
  void openChatWindowGuiEvent();
  void closeChatWindowGuiEvent();

  // ---- the lines ----
  // Adds a line at the bottom (the oldest goes once all ten are used).
  void addMessageToChatStack(const std::string& sender, const std::string& message, bool kicking);
  bool windowOpen() const;  ///< the open window (lines, field, send) shows, not the "Message" button
  // Whether the list keeps its newest line in view as lines arrive (false once the player has
  // scrolled up, until the list is back at its bottom or the window opens again).
  bool followsNewestLine() const { return followNewest_; }
  // The lines in use, top to bottom, as shown ("sender: message" or the notice).
  std::vector<std::string> shownLines() const;
  size_t activeCells() const;

  // Text from outside made safe to show: control and direction-override characters dropped (a
  // line break becomes a blank), at most kMaxMarksInARow combining marks on one letter, at most
  // kMaxLineChars characters.
  static std::string cleanLine(std::string_view text);

  void configure(const nlohmann::json& settings) override;
  void awake() override;
  void start() override;
  void onEnable() override;
  void update() override;

 private:
  void receiveRoomLine(const realtime::RpcCall& call);
  void receiveKickLine(const realtime::RpcCall& call);
  void resetCells();
  void fillCell(chatCellStruct& cell, size_t activeCount, const std::string& sender, const std::string& message,
                bool kicking);
  void layOutCells();
  void fadeIn(const engine::Ref<engine::Text>& text);
  void playClick();
  void showWindow(bool opened);
  // Scrolls the list to its bottom, the newest line (not the player's scrolling: no value change).
  void scrollToNewest();
  float newestLineOffset() const;  ///< canvas units the list's content is raised at its bottom
  // Shifts what the list shows by `lines` cells down its content (the player's scroll position
  // kept on the same lines after the oldest one went).
  void keepReadingPlace(int lines);

  std::string windowPath_ = "ChatWindow";
  std::string cellTemplate_ = "ChatCell";
  engine::Ref<engine::GameObject> cellsParent_;
  engine::Ref<engine::CanvasGroup> windowGroup_;
  engine::Ref<engine::Text> openLabel_;
  struct Fade {
    engine::Ref<engine::Text> text;
    float startedAt;  ///< unscaled time (s)
  };
  std::vector<Fade> fades_;
  bool registered_ = false;
  bool followNewest_ = true;   ///< the list keeps its newest line in view
  static constexpr float kAtBottom = 0.01f;  ///< normalised positions that count as the bottom
};

}  // namespace rooms
