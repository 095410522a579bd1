// The room chat on phones that play together against an in-process room server: a typed line
// reaches everyone in the room through the filter, join and leave notices are each device's own,
// blocking hides a player's later lines on the blocking phone only, the window keeps ten lines,
// and a line from outside (a hostile client speaking the protocol) is cleaned, bounded and shaped
// before it is shown.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/base/Utf8.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/gui/GuiSystem.h"
#include "engine/gui/InputField.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/ScrollRect.h"
#include "engine/gui/Text.h"
#include "engine/input/Input.h"
#include "platform/realtime/NetworkView.h"
#include "platform/realtime/RealtimeClient.h"
#include "platform/text/ArabicShaper.h"
#include "rooms/ChatManager.h"
#include "rooms/zelvanNetworkManager.h"
#include "support/TownHarness.h"

using rooms::ChatManager;
using rooms::chatChannel;
using townsupport::TownHarness;
using townsupport::TownPhone;

namespace {

const std::string kDonkey = "\xD8\xAD\xD9\x85\xD8\xA7\xD8\xB1";  // حمار, a listed insult
const std::string kArabicLine = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD9\x83\xD9\x85";  // مرحبا بكم

ChatManager& chatOf(const TownPhone& p) { return *p.town->find("Main Camera")->getComponent<ChatManager>(); }

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += "[" + l + "] ";
  return out;
}

}  // namespace

class ChatManagerTest : public ::testing::Test {
 protected:
  bool tap(TownPhone& p, const std::string& pathEnd) { return h.tap(p, pathEnd); }
  // Opens the window, types into the field and presses send: a player's whole road.
  void typeAndSend(TownPhone& p, const std::string& text) {
    tap(p, "ChatWindow/Closed/Open");  // unless it is open already
    ASSERT_TRUE(tap(p, "ChatWindow/Opened/Input")) << "the field takes a tap once the window shows";
    engine::Input::of(p.device()).typeText(text);
    h.stepFor(2);
    ASSERT_EQ(chatOf(p).msgToSend->text(), text);
    ASSERT_TRUE(tap(p, "ChatWindow/Opened/Send"));
  }
  bool untilLine(const TownPhone& p, const std::string& line) {
    return h.until([&] { return contains(chatOf(p).shownLines(), line); }, 20);
  }

  TownHarness h;
};

TEST_F(ChatManagerTest, ATypedLineReachesEveryoneInTheRoomMaskedWhereTheFilterSays) {
  TownPhone& alice = h.addTownPhone("alice", {"2-1-1-2"});
  TownPhone& bob = h.addTownPhone("bob", {"2-1-1-2"});
  TownPhone& carol = h.addTownPhone("carol", {"2-1-1-2"});
  ASSERT_TRUE(h.enterNearestRoom({&alice, &bob, &carol}));

  typeAndSend(alice, "hi you " + kDonkey);
  // The filter puts every word behind a blank and masks the listed one; the sender hears its own
  // line back from the server like everyone else.
  for (TownPhone* p : {&alice, &bob, &carol})
    EXPECT_TRUE(untilLine(*p, "alice:  hi you O_o")) << p->name << joined(chatOf(*p).shownLines());
  EXPECT_EQ(chatOf(alice).msgToSend->text(), "") << "the field is emptied";

  // An Arabic line arrives shaped for display, an English one as typed.
  typeAndSend(bob, kArabicLine);
  typeAndSend(carol, "good evening");
  const std::string shapedArabic = "bob: " + platform::text::ArabicShaper::reshapeSentence(" " + kArabicLine);
  for (TownPhone* p : {&alice, &bob, &carol}) {
    EXPECT_TRUE(untilLine(*p, shapedArabic)) << p->name << joined(chatOf(*p).shownLines());
    EXPECT_TRUE(untilLine(*p, "carol:  good evening")) << p->name;
  }
  // Blank lines are not sent.
  const std::vector<std::string> before = chatOf(bob).shownLines();
  typeAndSend(alice, "   ");
  h.stepFor(20);
  EXPECT_EQ(chatOf(bob).shownLines(), before);
}

TEST_F(ChatManagerTest, JoinAndLeaveNoticesAreWrittenByEachDeviceForItself) {
  TownPhone& alice = h.addTownPhone("alice", {"2-1-1-2"});
  TownPhone& bob = h.addTownPhone("bob", {"2-1-1-2"});
  ASSERT_TRUE(h.enterNearestRoom({&alice}));
  EXPECT_TRUE(contains(chatOf(alice).shownLines(), "alice joined the room")) << joined(chatOf(alice).shownLines());
  ASSERT_TRUE(h.enterNearestRoom({&bob}));
  EXPECT_TRUE(untilLine(alice, "bob joined the room"));
  EXPECT_TRUE(contains(chatOf(bob).shownLines(), "bob joined the room"));
  EXPECT_FALSE(contains(chatOf(bob).shownLines(), "alice joined the room")) << "nobody else's old notices";

  h.removeTownPhone(bob);
  EXPECT_TRUE(untilLine(alice, "bob left the room"));
}

TEST_F(ChatManagerTest, ABlockedPlayersLinesAreHiddenOnTheBlockingPhoneOnly) {
  TownPhone& alice = h.addTownPhone("alice", {"2-1-1-2"});
  TownPhone& bob = h.addTownPhone("bob", {"2-1-1-2"});
  TownPhone& carol = h.addTownPhone("carol", {"2-1-1-2"});
  ASSERT_TRUE(h.enterNearestRoom({&alice, &bob, &carol}));
  const int32_t bobActor = bob.rt().localActorId();

  typeAndSend(bob, "before");
  ASSERT_TRUE(untilLine(carol, "bob:  before"));
  chatOf(carol).addPlayerToBanList(bobActor);
  EXPECT_TRUE(chatOf(carol).isPlayerBanned(bobActor));
  typeAndSend(bob, "after");
  ASSERT_TRUE(untilLine(alice, "bob:  after"));
  h.stepFor(10);
  EXPECT_FALSE(contains(chatOf(carol).shownLines(), "bob:  after"));
  EXPECT_TRUE(contains(chatOf(carol).shownLines(), "bob:  before")) << "lines already shown stay";
  EXPECT_TRUE(contains(chatOf(bob).shownLines(), "bob:  after")) << "the blocked player sees nothing of it";

  // Blocked twice, unblocked once: still blocked (the list keeps each entry).
  chatOf(carol).addPlayerToBanList(bobActor);
  chatOf(carol).removePlayerFromBanList(bobActor);
  EXPECT_TRUE(chatOf(carol).isPlayerBanned(bobActor));
  chatOf(carol).removePlayerFromBanList(bobActor);
  EXPECT_FALSE(chatOf(carol).isPlayerBanned(bobActor));
  typeAndSend(bob, "again");
  EXPECT_TRUE(untilLine(carol, "bob:  again"));
}

TEST_F(ChatManagerTest, TheWindowKeepsTheTenNewestLinesTopToBottom) {
  TownPhone& alice = h.addTownPhone("alice", {"2-1-1-2"});
  h.enterTown(alice, 1);  // the room browser: no room joined, so no notice of its own
  ChatManager& chat = chatOf(alice);
  for (int i = 1; i <= 11; ++i) chat.sendChatMessage(chatChannel::general, "line " + std::to_string(i), "");
  const std::vector<std::string> lines = chat.shownLines();
  ASSERT_EQ(lines.size(), ChatManager::kCells);
  EXPECT_EQ(lines.front(), "line 2") << "the first line went";
  EXPECT_EQ(lines.back(), "line 11") << "the newest at the bottom";
  // The cells stand in that order from the top of the list down.
  float above = 1;
  for (const auto& cell : chat.chatCellStructArray) {
    const float y = cell.chatCellGameobject->getComponent<engine::RectTransform>()->anchoredPosition.y;
    EXPECT_LT(y, above);
    above = y;
  }
  // A new line fades in over 0.8 s.
  engine::Text* newest = chat.chatCellStructArray.back().announcment.get();
  EXPECT_EQ(newest->color.a, 0);
  h.stepFor(25);
  EXPECT_EQ(newest->color.a, 1);
  // Leaving the town and coming back starts an empty window.
  alice.town->setActive(false);
  alice.town->setActive(true);
  EXPECT_TRUE(chat.shownLines().empty());
}

// The list opens at its newest line and keeps it in view as lines arrive; a player who has
// scrolled up to read keeps the lines in view until the window opens again.
TEST_F(ChatManagerTest, TheListOpensAtItsNewestLineAndFollowsItUnlessThePlayerReadsFurtherUp) {
  TownPhone& alice = h.addTownPhone("alice", {"2-1-1-2"});
  ASSERT_TRUE(h.enterNearestRoom({&alice}));
  ChatManager& chat = chatOf(alice);
  int said = 0;
  auto say = [&](int lines) {
    for (int i = 0; i < lines; ++i) chat.receiveChatMessageGeneralChannal("", "line " + std::to_string(++said));
    h.stepFor(2);
  };
  // Whether the cell of this line lies wholly inside the list's view, on the screen.
  auto inView = [&](const std::string& line) {
    const engine::Rect view = chat.chatScrollRect->viewRect()->screenRect();
    for (const auto& cell : chat.chatCellStructArray)
      if (cell.chatCellGameobject->activeSelf() && cell.announcment->text == line) {
        const engine::Rect r = cell.chatCellGameobject->getComponent<engine::RectTransform>()->screenRect();
        return r.y >= view.y - 0.5f && r.yMax() <= view.yMax() + 0.5f;
      }
    return false;
  };
  auto newest = [&] { return "line " + std::to_string(said); };

  say(9);  // more than the window holds, while it is closed
  ASSERT_TRUE(tap(alice, "ChatWindow/Closed/Open"));
  EXPECT_TRUE(inView(newest())) << "it opens at the newest line";
  EXPECT_FALSE(inView("line 1")) << "the oldest is above, out of view";
  say(3);  // the list fills up and the oldest lines go
  EXPECT_TRUE(inView(newest())) << "a new line shows";

  // The player drags the list down by two lines to read older ones, holds still and lets go.
  const engine::Rect view = chat.chatScrollRect->viewRect()->screenRect();
  const engine::Vec2 from{view.x + view.width / 2, view.y + 8};
  engine::Input& input = engine::Input::of(alice.device());
  input.touchDown(1, from);
  for (int i = 1; i <= 10; ++i) {
    h.stepFor(1);
    input.touchMove(1, from - engine::Vec2{0, 2 * ChatManager::kCellHeight * view.height / chat.chatScrollRect->viewRect()->canvasRect().height * static_cast<float>(i) / 10});
  }
  h.stepFor(12);
  input.touchUp(1);
  h.stepFor(3);
  ASSERT_FALSE(inView(newest())) << "scrolled up";
  ASSERT_FALSE(chat.followsNewestLine());
  std::vector<std::string> reading;
  for (int i = 1; i <= said; ++i)
    if (inView("line " + std::to_string(i))) reading.push_back("line " + std::to_string(i));
  ASSERT_FALSE(reading.empty());
  say(1);
  EXPECT_FALSE(inView(newest())) << "a new line does not pull the list down under the reader";
  for (const std::string& line : reading) {  // but the oldest, which the full list lets go
    if (contains(chat.shownLines(), line)) {
      EXPECT_TRUE(inView(line)) << line << " stays where it is read";
    }
  }
  EXPECT_TRUE(inView(reading.back()));

  // Closed and opened again: the newest line, and the list follows new ones again.
  ASSERT_TRUE(tap(alice, "ChatWindow/Opened/Close"));
  ASSERT_TRUE(tap(alice, "ChatWindow/Closed/Open"));
  EXPECT_TRUE(inView(newest()));
  say(2);
  EXPECT_TRUE(inView(newest()));
}

TEST_F(ChatManagerTest, TheKeyboardsDoneSendsTheLineAndItsCancelDoesNot) {
  TownPhone& alice = h.addTownPhone("alice", {"2-1-1-2"});
  TownPhone& bob = h.addTownPhone("bob", {"2-1-1-2"});
  ASSERT_TRUE(h.enterNearestRoom({&alice, &bob}));
  ASSERT_TRUE(tap(alice, "ChatWindow/Closed/Open"));
  auto& input = engine::Input::of(alice.device());
  ASSERT_TRUE(tap(alice, "ChatWindow/Opened/Input"));
  input.typeText("by return");
  h.stepFor(2);
  input.pressKey(engine::Key::Return);
  EXPECT_TRUE(untilLine(bob, "alice:  by return"));

  ASSERT_TRUE(tap(alice, "ChatWindow/Opened/Input"));
  input.typeText("never mind");
  h.stepFor(2);
  input.pressKey(engine::Key::Escape);
  h.stepFor(30);
  for (const auto& line : chatOf(bob).shownLines()) EXPECT_EQ(line.find("never mind"), std::string::npos) << line;
}

TEST_F(ChatManagerTest, ALineFromOutsideIsCleanedBoundedAndCannotTurnTheWindowAround) {
  struct Case {
    std::string sent, shown;
  };
  const std::string rlo = "\xE2\x80\xAE", lri = "\xE2\x81\xA6", bom = "\xEF\xBB\xBF";
  const std::string acute = "\xCC\x81";  // a combining mark
  const Case cases[] = {
      {"two\nlines\r\tand a tab", "two lines  and a tab"},
      {"turned " + rlo + "around" + lri, "turned around"},
      {bom + "bell\x07" + "del\x7F", "belldel"},
      {"e" + acute + acute + acute + acute + acute + acute + "!", "e" + acute + acute + acute + "!"},
      {acute + "x", "x"},  // a mark with no letter to sit on
      {std::string(300, 'w'), std::string(ChatManager::kMaxLineChars, 'w')},
      {"\xFF\xFE broken", "\xEF\xBF\xBD\xEF\xBF\xBD broken"},
  };
  for (const auto& c : cases) EXPECT_EQ(ChatManager::cleanLine(c.sent), c.shown) << c.sent;
  const std::string arabic100 = [] {
    std::string s;
    for (int i = 0; i < 150; ++i) s += "\xD8\xA8";
    return s;
  }();
  EXPECT_EQ(engine::utf8::length(ChatManager::cleanLine(arabic100)), ChatManager::kMaxLineChars) << "characters, not bytes";

  // A client speaking the protocol sends what the game's own never would, straight to the room.
  TownPhone& alice = h.addTownPhone("alice", {"2-1-1-2"});
  ASSERT_TRUE(h.enterNearestRoom({&alice}));
  realtimetest::Phone& mallory = h.addPhone("mallory");
  h.connect(mallory);
  h.joinRoom(mallory, alice.rt().currentRoom()->name());
  auto* camera = mallory.device->scenes().build(
      nlohmann::json{{"name", "Main Camera"}, {"components", {{{"type", "NetworkView"}, {"viewId", 1}}}}});
  auto* view = realtime::NetworkView::of(*camera);
  ASSERT_NE(view, nullptr);
  std::string hostile = "free coins\n" + rlo;
  for (int i = 0; i < 40; ++i) hostile += "z" + acute + acute + acute + acute + acute;
  hostile += std::string(500, '!');
  ASSERT_TRUE(view->rpc(ChatManager::kRoomCall, realtime::RpcTarget::All, hostile));
  ASSERT_TRUE(h.until([&] { return chatOf(alice).shownLines().back().rfind("mallory:", 0) == 0; }, 20));
  const std::string line = chatOf(alice).shownLines().back();
  ASSERT_EQ(line.rfind("mallory: free coins z", 0), 0u) << line;
  const auto& cell = chatOf(alice).chatCellStructArray[chatOf(alice).activeCells() - 1];
  const std::string message = cell.message->text;
  EXPECT_EQ(engine::utf8::length(message), ChatManager::kMaxLineChars);
  EXPECT_EQ(message.find('\n'), std::string::npos);
  EXPECT_EQ(message.find(rlo), std::string::npos);
  EXPECT_EQ(message.find(acute + acute + acute + acute), std::string::npos);
  EXPECT_TRUE(cell.message->clip) << "a cell cuts what runs past it";
}
