// The town's room browser on phones against an in-process room service: the lobby's rooms
// fullest first with their join buttons, the search, a room made in the browser with a filtered
// name and a cleaned player limit, an empty list, and the progress bar's count.
#include <gtest/gtest.h>

#include "engine/gui/GuiSystem.h"
#include "engine/input/Input.h"
#include "platform/realtime/RealtimeClient.h"
#include "rooms/RoomBrowser.h"
#include "rooms/zelvanNetworkManager.h"
#include "strings/zelvan_strings.h"
#include "support/TownHarness.h"

using rooms::zelvanNetworkManager;
using townsupport::TownHarness;
using townsupport::TownPhone;

class RoomBrowserTest : public ::testing::Test {
 protected:
  TownHarness h;

  // A room of the game's lobby, made by a player outside the town.
  void makeRoom(TownPhone& p, const std::string& name) {
    h.connect(*p.phone);
    realtime::RoomOptions o;
    o.maxPlayers = 7;
    ASSERT_TRUE(p.rt().createRoom(name, o, "4.2"));
    ASSERT_TRUE(h.until([&] { return p.rt().inRoom(); }));
  }
  // Other players hold rooms; `chooser` opens the browser.
  TownPhone& browserWithRooms() {
    // Every phone is made before any connects: making one builds a whole town, and under a loaded
    // machine that can outlast the room service's 10 s time-out of the phones already connected.
    TownPhone& bob = h.addTownPhone("bob", {"2-1-1-2"});
    TownPhone& carol = h.addTownPhone("carol", {"2-1-1-2"});
    TownPhone& dave = h.addTownPhone("dave", {"2-1-1-2"});
    TownPhone& alice = h.addTownPhone("alice", {"2-1-1-17"});
    makeRoom(bob, "Dunes");
    makeRoom(carol, "Oasis");
    h.joinRoom(*dave.phone, "Oasis");
    h.enterTown(alice, 1);
    EXPECT_TRUE(h.until([&] { return alice.manager().browser.roomList.size() == 2; }, 60));
    h.stepFor(2);
    return alice;
  }
  // Copies: the GUI records its controls anew every frame.
  std::vector<engine::GuiControl> joinButtons(TownPhone& p) {
    std::vector<engine::GuiControl> out;
    const std::string join = strings::zelvan_strings::of(p.device()).joinButtonText;
    for (const auto& c : engine::GuiSystem::of(p.device()).controls())
      if (c.kind == engine::GuiControl::Kind::Button && c.label == join) out.push_back(c);
    return out;
  }
  // The browser's text fields in drawing order: search, room name, players.
  std::vector<std::string> fields(TownPhone& p) {
    std::vector<std::string> out;
    for (const auto& c : engine::GuiSystem::of(p.device()).controls())
      if (c.kind == engine::GuiControl::Kind::TextField) out.push_back(c.id);
    return out;
  }
  void tap(TownPhone& p, const std::string& id) {
    ASSERT_TRUE(engine::GuiSystem::of(p.device()).tapControl(id)) << id;
    h.stepFor(2);
  }
  void type(TownPhone& p, const std::string& text) {
    engine::Input::of(p.device()).typeText(text);
    h.stepFor(2);
  }
  void clearField(TownPhone& p, size_t chars) {
    for (size_t i = 0; i < chars; ++i) {
      engine::Input::of(p.device()).pressKey(engine::Key::Backspace);
      h.stepFor(2);
    }
  }
};

TEST_F(RoomBrowserTest, ListsTheRoomsFullestFirstAndJoinsTheOneTapped) {
  TownPhone& alice = browserWithRooms();
  auto& list = alice.manager().browser.roomList;
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].nameNotFixed, "Oasis");
  EXPECT_EQ(list[0].playerCount, 2);
  EXPECT_EQ(list[0].maxPlayers, 7);
  EXPECT_EQ(list[1].nameNotFixed, "Dunes");
  auto buttons = joinButtons(alice);
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_LT(buttons[0].screenRect.y, buttons[1].screenRect.y) << "rows are packed from the top in list order";

  tap(alice, buttons[1].id);  // Dunes
  EXPECT_TRUE(alice.manager().browser.showProgress);
  ASSERT_TRUE(h.untilSpawned({&alice}));
  EXPECT_EQ(alice.rt().currentRoom()->name(), "Dunes");
  EXPECT_FALSE(alice.manager().browser.showProgress);
  EXPECT_EQ(alice.account->mode, 2) << "back to the nearest room after a spawn";
  EXPECT_TRUE(joinButtons(alice).empty()) << "no browser once spawned";
}

TEST_F(RoomBrowserTest, TheSearchShowsMatchingRoomsWithoutRegardToCase) {
  TownPhone& alice = browserWithRooms();
  auto& m = alice.manager();
  const std::string placeholder = strings::zelvan_strings::of(alice.device()).roomSearchDeafultString;
  struct Case {
    std::string search;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"", {"Oasis", "Dunes"}},         {placeholder, {"Oasis", "Dunes"}}, {"DU", {"Dunes"}},
      {"s", {"Oasis", "Dunes"}},        {"zz", {}},                         {"oasis", {"Oasis"}},
  };
  for (const auto& c : cases) {
    m.browser.searchInputString = c.search;
    std::vector<std::string> shown;
    for (const auto* row : m.browser.shownRooms()) shown.push_back(row->nameNotFixed);
    EXPECT_EQ(shown, c.shown) << "search '" << c.search << "'";
  }
  // Typed into the field, the search filters the drawn rows and scrolls to the top.
  m.browser.searchInputString.clear();
  m.browser.scrollPosition.y = 40;
  h.stepFor(2);
  tap(alice, fields(alice).at(0));
  type(alice, "dun");
  EXPECT_EQ(m.browser.searchInputString, "dun");
  EXPECT_EQ(joinButtons(alice).size(), 1u);
  EXPECT_EQ(m.browser.scrollPosition.y, 0);
}

TEST_F(RoomBrowserTest, ARoomMadeInTheBrowserHasAFilteredNameAndACleanedPlayerLimit) {
  TownPhone& alice = browserWithRooms();
  std::string& players = zelvanNetworkManager::defaultNumberOfPlayers(alice.device());
  players = "10";
  h.stepFor(2);
  auto f = fields(alice);
  ASSERT_EQ(f.size(), 3u);

  // The players field keeps digits only, and a limit under 3 becomes 3.
  tap(alice, f[2]);
  clearField(alice, 2);
  type(alice, "x1");
  h.stepFor(2);
  EXPECT_EQ(players, "3");

  // The room name: a listed word is masked, every word gets a blank in front.
  tap(alice, f[1]);
  clearField(alice, 6);
  type(alice, "\xD8\xAD\xD9\x85\xD8\xA7\xD8\xA7\xD8\xB1 Dunes");  // a listed insult with a doubled letter
  ASSERT_TRUE(engine::GuiSystem::of(alice.device()).tapControl(strings::zelvan_strings::of(alice.device()).createRoomLabelText));
  ASSERT_TRUE(h.until([&] { return alice.rt().inRoom(); }));
  EXPECT_EQ(alice.rt().currentRoom()->name(), " O_o Dunes");
  EXPECT_EQ(alice.rt().currentRoom()->maxPlayers(), 3);
  EXPECT_TRUE(alice.rt().currentRoom()->options().publishUserId);
}

TEST_F(RoomBrowserTest, AnEmptyListShowsNoRowsAndTheBrowserJoinsNothingByItself) {
  TownPhone& alice = h.addTownPhone("alice", {"2-1-1-17"});
  h.enterTown(alice, 1);
  ASSERT_TRUE(h.until([&] { return alice.rt().state() == realtime::ClientState::JoinedLobby; }));
  h.stepFor(4);
  EXPECT_TRUE(joinButtons(alice).empty());
  EXPECT_EQ(fields(alice).size(), 3u) << "the search and the creation area are drawn";
  EXPECT_FALSE(alice.rt().inRoom()) << "the browser does not join by itself";
}

TEST_F(RoomBrowserTest, ThePlayersFieldIsCleanedAsItIsTyped) {
  struct Case {
    std::string typed;
    int32_t max;
    std::string cleaned;
  };
  const Case cases[] = {
      {"a7", 20, "7"}, {"1", 20, "3"}, {"2", 20, "3"}, {"0", 20, "3"},  {"99", 20, "20"},
      {"21", 20, "20"}, {"12", 20, "12"}, {"", 20, ""}, {"x", 20, ""}, {"5", 4, "4"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(rooms::RoomBrowser::cleanPlayersField(c.typed, c.max), c.cleaned) << "'" << c.typed << "' max " << c.max;
}

TEST_F(RoomBrowserTest, TheProgressBarCountsStateChangesButNotIntoTheLobby) {
  auto& m = h.addTownPhone("sam", {}).manager();
  m.browser.countProgress("Joining");
  EXPECT_EQ(m.browser.progress, 0) << "nothing counts while the bar is hidden";
  m.browser.showProgress = true;
  for (const char* state : {"JoinedLobby", "Joining", "Joining", "Joined", "Leaving", "ConnectedToMaster", "JoiningLobby",
                            "JoinedLobby"})
    m.browser.countProgress(state);
  EXPECT_NEAR(m.browser.progress, 1.0f, 1e-5) << "five counted changes fill it";
}
