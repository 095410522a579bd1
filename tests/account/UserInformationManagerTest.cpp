// The account life cycle on headless devices against the real brakora-account on loopback: the
// username screen and a claim, taken names, the same user on two devices, maintenance, the
// outdated-version notice, a ban, a server stopped in the middle of play, the start-up timer, and
// the merge of the in-play sync.
#include <gtest/gtest.h>

#include "account/UsernameGuiScript.h"
#include "catalog/TarvexProducts.h"
#include "engine/base/Log.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/InputField.h"
#include "engine/gui/Text.h"
#include "engine/input/Input.h"
#include "platform/browser/SystemBrowser.h"
#include "protocol/ticket/IdentityTicket.h"
#include "scenes/MainScene.h"
#include "screens/CrossRoadsSceneHolder.h"
#include "screens/LandingSceneHolder.h"
#include "screens/popUpManager.h"
#include "strings/zelvan_strings.h"
#include "support/LinkWorld.h"
#include "support/ScriptedGameServer.h"
#include "support/StandIns.h"
#include "support/TcpRelay.h"

using namespace accounttest;
using account::AuthStatus;
using account::ConnectionState;
using account::Request;

namespace {

// Full paths are needed because several pop-ups have a button with the same name, tryAgainButton.
constexpr const char* kRetryNoConnectivity = "PopUpCanvas/noConectivityPopUp/Card/tryAgainButton";
constexpr const char* kRetrySameUser = "PopUpCanvas/sameUserActivePopUp/Card/tryAgainButton";
constexpr const char* kRetryMaintenance = "PopUpCanvas/maintenancePopUp/Card/tryAgainButton";

// Stricter than the pop-ups' visible flags: the group has to be fully opaque and accept input, so
// a notice still fading in does not count. A missing group counts as not shown.
bool shown(const engine::Ref<engine::CanvasGroup>& g) { return g && g->alpha >= 1 && g->interactable; }

// A missing text object reads as an empty string, so conditions can poll it before the screen is
// built.
std::string text(const engine::Ref<engine::Text>& t) { return t ? t->text : std::string(); }

// Each test gets its own world, so names claimed and admin settings such as maintenance or a
// minimum version do not carry over to the next test.
class UserInformationManagerTest : public ::testing::Test {
 protected:
  LinkWorld world;

  // Claims a name on the server directly, as another device did before.
  void claimOnServer(const std::string& name) { ASSERT_EQ(world.server.connect().claim(name), "1"); }

  // Types a name on the open username screen and presses enter, as a player does.
  void claimOnScreen(engine::Device& d, const std::string& name) {
    // The screen has to be up before its input field is looked up, as the raw pointer taken next
    // is used through the rest of the helper.
    ASSERT_TRUE(world.until([&] { return usernameScreen(d).usernameScreenShown(); }, {&d}));
    engine::InputField* field = usernameScreen(d).usernameInputFeild.get();
    // A second wait, now for the loading cover as well: a tap on a covered field would not reach
    // it.
    ASSERT_TRUE(world.until([&] { return usernameScreen(d).usernameScreenShown() && !loadingCovers(d); }, {&d}));
    ASSERT_TRUE(world.until([&] { return tap(d, "usernameInputFeild"); }, {&d}));
    ASSERT_TRUE(world.until([&] { return field->isFocused(); }, {&d}));
    // Empties whatever the field holds, such as a refused name from an earlier attempt. The short
    // run after each key lets the device take it in before the text is read again.
    while (!field->text().empty()) {
      engine::Input::of(d).pressKey(engine::Key::Backspace);
      world.run(0.05, {&d});
    }
    engine::Input::of(d).typeText(name);
    ASSERT_TRUE(world.until([&] { return field->text() == name; }, {&d}));
    ASSERT_TRUE(tap(d, strings::zelvan_strings::of(d).enter));
  }

  // Claims the name on the server and also stores it on the device, so the login goes through
  // without the username screen. Any storedUsername in the given setup is overwritten.
  std::unique_ptr<engine::Device> authenticatedDevice(const std::string& name, DeviceSetup setup = {}) {
    claimOnServer(name);
    setup.storedUsername = name;
    auto d = world.device(setup);
    // EXPECT rather than ASSERT, because GoogleTest's fatal checks need a function returning void.
    // The device is returned even when the login failed.
    EXPECT_TRUE(world.until([&] { return authenticated(*d); }, {d.get()})) << toString(status(*d));
    return d;
  }

  // Asks the server's admin tool instead of the device, so that tests compare the stored value
  // with the device's copy. The number starts 7 characters after the match, the length of "coin =
  // ": "coin = 120" gives 120. Without a match the result is -1.
  int serverCoins(const std::string& name) {
    std::string out;
    EXPECT_EQ(world.server.admin({"player", name}, &out), 0) << out;
    const auto at = out.find("coin = ");
    return at == std::string::npos ? -1 : std::stoi(out.substr(at + 7));
  }
};

TEST_F(UserInformationManagerTest, AFirstStartOpensTheUsernameScreenAndAClaimEndsAuthenticated) {
  DeviceSetup first;
  // The tutorial is let through here, since its one-time showing is part of what is tested.
  first.skipTutorial = false;
  auto d = world.device(first);
  // Held by pointer so that the capture can be ended while the device it listens to still exists;
  // the device is destroyed further down.
  auto log = std::make_unique<engine::LogCapture>(d->log());
  ASSERT_TRUE(world.until([&] { return usernameScreen(*d).usernameScreenShown(); }, {d.get()}));
  EXPECT_EQ(status(*d), AuthStatus::NotAuthenticated);
  EXPECT_EQ(usernameScreen(*d).usernameInputFeild->text(), "");
  EXPECT_FALSE(loadingShown(*d));
  // The first run shows the tutorial once and remembers it.
  EXPECT_TRUE(popUps(*d).tutorialViewVisible);
  EXPECT_EQ(d->settings().getInt("skipTut"), 1);
  ASSERT_TRUE(world.until([&] { return tap(*d, "PopUpCanvas/tutorialView/Card/skipOrFinishButton"); }, {d.get()}));
  // The flag drops when the tutorial is dismissed, while the alpha tells when it has really faded.
  // Both are awaited before the screen beneath is used.
  ASSERT_TRUE(world.until([&] { return !popUps(*d).tutorialViewVisible && popUps(*d).tutorialViewCanvasGroup->alpha == 0; },
                          {d.get()}));

  claimOnScreen(*d, "Rania7");
  ASSERT_TRUE(world.until([&] { return authenticated(*d); }, {d.get()})) << toString(status(*d));
  EXPECT_EQ(storedName(*d), "Rania7");
  EXPECT_EQ(driver(*d).userInformation->userName, "Rania7");
  EXPECT_FALSE(usernameScreen(*d).usernameScreenShown());
  EXPECT_FALSE(loadingShown(*d));
  EXPECT_TRUE(log->contains("authenticationStatus: Authenticated"));
  // One entry comes from the first start and one from the restart after the claim. An exact count
  // also catches a life cycle that restarts more often than that.
  EXPECT_EQ(log->count("authenticationStatus: Authenticating"), 2u) << "the claim restarts the whole life cycle";
  log.reset();
  // The record comes with its starter products and a car.
  EXPECT_FALSE(driver(*d).userInformation->equipedProducts.empty());
  EXPECT_TRUE(world.until([&] { return usernameScreen(*d).network_GUI_ROOT->activeSelf(); }, {d.get()}))
      << "the room choices are offered once authorised";

  // The next start of the same device logs straight in, without tutorial or username screen.
  const auto dataDir = d->dataDir();
  // The next device uses the same name, so the server must have seen this connection end;
  // otherwise it would treat the name as still in play.
  world.afterServerSawClose([&] { d.reset(); });
  DeviceSetup again;
  again.dataDir = dataDir;
  // Again not skipped by the setup, so the missing tutorial below is due to the remembered setting
  // and not to the test's configuration.
  again.skipTutorial = false;
  auto next = world.device(again);
  ASSERT_TRUE(world.until([&] { return authenticated(*next); }, {next.get()}));
  EXPECT_FALSE(popUps(*next).tutorialViewVisible);
  EXPECT_FALSE(usernameScreen(*next).usernameScreenShown());
}

TEST_F(UserInformationManagerTest, ATakenNameGetsANumberWhenItIsShortEnough) {
  struct Case {
    std::string name;
    bool suggested;
  };
  // The rows differ in length: "Samira" has 6 characters and gets a number, "Samira12345" has 11
  // and is left as typed.
  for (const Case& c : {Case{"Samira", true}, Case{"Samira12345", false}}) {
    SCOPED_TRACE(c.name);
    claimOnServer(c.name);
    auto d = world.device();
    claimOnScreen(*d, c.name);
    const std::string taken = strings::zelvan_strings::of(*d).usernameUnavailable;
    ASSERT_TRUE(world.until([&] { return text(usernameScreen(*d).feedbackMessage) == taken; }, {d.get()}));
    // Read after the feedback has appeared, when the suggestion is already in the field.
    const std::string now = usernameScreen(*d).usernameInputFeild->text();
    // The player must be able to correct the name, so the field is open for editing and no loading
    // screen is left over it.
    EXPECT_FALSE(usernameScreen(*d).usernameInputFeild->readOnly);
    EXPECT_FALSE(loadingShown(*d));
    EXPECT_EQ(status(*d), AuthStatus::NotAuthenticated);
    if (c.suggested) {
      // rfind with position 0 looks at the start of the string only, which makes it a prefix test.
      ASSERT_EQ(now.rfind(c.name, 0), 0u) << now;
      // What follows the name must be a number: "Samira42" leaves "42". With nothing appended,
      // stoi would throw and the test would fail as well.
      const int number = std::stoi(now.substr(c.name.size()));
      EXPECT_GE(number, 1);
      EXPECT_LE(number, 98);
    } else {
      EXPECT_EQ(now, c.name);
    }
  }
}

TEST_F(UserInformationManagerTest, ASecondDeviceWithTheSameNameWaitsOnceThenShowsTheSameUserNotice) {
  // Kept alive and run together with the second device, so that the name really is in use during
  // the wait.
  auto first = authenticatedDevice("Karim");
  DeviceSetup setup;
  setup.name = "second";
  setup.storedUsername = "Karim";
  auto second = world.device(setup);
  engine::LogCapture log(second->log());
  // The server says the name is in play: the device waits for a stale connection of its own.
  ASSERT_TRUE(world.until([&] { return log.contains("is in play on another connection"); }, {first.get(), second.get()}));
  // During the wait the second device is still trying: it shows the loading screen and gives no
  // notice yet.
  EXPECT_EQ(status(*second), AuthStatus::Authenticating);
  EXPECT_TRUE(loadingShown(*second));
  EXPECT_FALSE(popUps(*second).sameUserActivePopUpVisible);
  // Jumps in time instead of waiting for real. 29 s falls just short of the 30 s limit, and the
  // next 1.5 s make 30.5 s, just past it.
  LinkWorld::jump(*second, 29);
  EXPECT_FALSE(popUps(*second).sameUserActivePopUpVisible) << "the wait is 30 s";
  LinkWorld::jump(*second, 1.5);
  // The notice fades in, so the test waits until it can be used before checking the state behind
  // it.
  ASSERT_TRUE(world.until([&] { return shown(popUps(*second).sameUserActivePopUpCanvasGroup); },
                          {first.get(), second.get()}));
  EXPECT_EQ(status(*second), AuthStatus::SameUserActive);
  EXPECT_EQ(text(popUps(*second).sameUserActiveUsernameText), "Karim");
  EXPECT_FALSE(loadingShown(*second));
  EXPECT_TRUE(authenticated(*first)) << "the first device plays on";

  // Once the first device has gone, the retry logs the second one in.
  world.afterServerSawClose([&] { first.reset(); });
  ASSERT_TRUE(tap(*second, kRetrySameUser));
  // The first device no longer exists and is left out of the list of devices to run.
  ASSERT_TRUE(world.until([&] { return authenticated(*second); }, {second.get()})) << toString(status(*second));
  EXPECT_FALSE(popUps(*second).sameUserActivePopUpVisible);
}

TEST_F(UserInformationManagerTest, AHeartbeatWhileTheRubyStoreShowsAsksForTheLongerWait) {
  auto d = authenticatedDevice("Nour");
  // The ordinary wait, which the end of the test must return to.
  EXPECT_EQ(driver(*d).falsePositiveCheckTime, 30);
  auto store = std::make_shared<testsupport::StoreWindowStandIn>();
  store->state = screens::PurchaserVisibality::visibal;
  screens::StoreWindow::install(*d, store);
  // Time is really run here, not jumped, so that a heartbeat goes out while the store is showing.
  // A second run of the same length, after the store is removed, brings the value back from 60 to
  // 30.
  world.run(5.5, {d.get()});
  EXPECT_EQ(driver(*d).falsePositiveCheckTime, 60);
  screens::StoreWindow::remove(*d, store.get());
  world.run(5.5, {d.get()});
  EXPECT_EQ(driver(*d).falsePositiveCheckTime, 30);
  EXPECT_TRUE(authenticated(*d));
}

TEST_F(UserInformationManagerTest, MaintenanceShowsItsNoticeAndStillConnects) {
  claimOnServer("Layla");
  ASSERT_EQ(world.server.admin({"maintenance", "on"}), 0);
  DeviceSetup setup;
  setup.storedUsername = "Layla";
  auto d = world.device(setup);
  // Both conditions are required together: the notice must not hold up the login that goes on
  // behind it.
  ASSERT_TRUE(world.until([&] { return shown(popUps(*d).maintenanceePopUpCanvasGroup) && authenticated(*d); }, {d.get()}));
  EXPECT_FALSE(text(popUps(*d).maintenanceDescriptionText).empty());
  // Switched off before the retry, since a retry during maintenance would bring the notice up
  // again.
  ASSERT_EQ(world.server.admin({"maintenance", "off"}), 0);
  ASSERT_TRUE(tap(*d, kRetryMaintenance));
  ASSERT_TRUE(world.until([&] { return !popUps(*d).maintenancePopUpVisible && authenticated(*d); }, {d.get()}));
}

TEST_F(UserInformationManagerTest, AnOutdatedClientGetsTheUpdateNoticeAndNeverConnects) {
  claimOnServer("Omar");
  // The minimum is set on the server before the device exists, so its first version check already
  // meets it.
  ASSERT_EQ(world.server.admin({"min-version", "android", "4.2.0"}), 0);
  DeviceSetup setup;
  setup.storedUsername = "Omar";
  auto d = world.device(setup);
  ASSERT_TRUE(world.until([&] { return shown(popUps(*d).outdatedVersionPopUpCanvasGroup); }, {d.get()}));
  // Some extra time after the notice, so that a connection attempt still under way would show in
  // the states checked next.
  world.run(0.5, {d.get()});
  EXPECT_EQ(driver(*d).connectionState(), ConnectionState::notInitilized);
  EXPECT_EQ(status(*d), AuthStatus::NotInitiziled);
  EXPECT_TRUE(loadingShown(*d)) << "the loading screen stays under the notice";
  ASSERT_TRUE(tap(*d, "PopUpCanvas/outdatedVersionPopUp/Card/getLatestButton"));
  // The opened address is recorded by the browser object of the device, which is where the test
  // can read it.
  ASSERT_TRUE(world.until([&] { return !platform::SystemBrowser::of(*d).opened.empty(); }, {d.get()}));
  EXPECT_EQ(platform::SystemBrowser::of(*d).opened.front(), "https://brakora.example/store");
  EXPECT_TRUE(popUps(*d).outdatedVersionPopUpVisible) << "the notice stays";
}

TEST_F(UserInformationManagerTest, ABannedPlayerGetsTheBanNoticeAtOnceAndNoRecord) {
  claimOnServer("Hadi");
  // The ban comes after the claim because it applies to a name the server already knows.
  ASSERT_EQ(world.server.admin({"ban", "Hadi"}), 0);
  DeviceSetup setup;
  setup.storedUsername = "Hadi";
  auto d = world.device(setup);
  ASSERT_TRUE(world.until([&] { return popUps(*d).bannedPopUpVisible; }, {d.get()}));
  EXPECT_EQ(popUps(*d).bannedPopUpCanvasGroup->alpha, 1) << "shown at once";
  // The record is optional, and a refused login leaves it empty. Code that reads userInformation
  // has to allow for this state.
  EXPECT_FALSE(driver(*d).userInformation.has_value());
  EXPECT_EQ(status(*d), AuthStatus::NotAuthenticated);
  EXPECT_EQ(driver(*d).connectionState(), ConnectionState::disconnected);
  EXPECT_TRUE(usernameScreen(*d).usernameScreenShown());
  // One more second of running catches a notice that is shown and then faded out by a later step.
  world.run(1, {d.get()});
  EXPECT_EQ(popUps(*d).bannedPopUpCanvasGroup->alpha, 1) << "and never hidden";
}

TEST_F(UserInformationManagerTest, AServerStoppedInPlayShowsTheDisconnectedNoticeAndTheRetryBringsThePlayerBack) {
  auto d = authenticatedDevice("Yara");
  ASSERT_EQ(world.server.stop(), 0);
  ASSERT_TRUE(world.until([&] { return shown(popUps(*d).noConectivityPopUpCanvasGroup); }, {d.get()}));
  // This text is for a connection lost after login. A start that never completes uses a different
  // one, checked in TheStartUpTimerReportsWhenTheLoginNeverCompletes.
  EXPECT_EQ(text(popUps(*d).noConnectivityText), strings::zelvan_strings::of(*d).disconnectedFromServerPopUpDescriptionText);
  EXPECT_EQ(status(*d), AuthStatus::NotAuthenticated);
  EXPECT_FALSE(usernameScreen(*d).network_GUI_ROOT->activeSelf()) << "no room choices while disconnected";
  // The server must be back before the retry is tapped. The claimed name survives the restart,
  // which is why the player can log in again without a new claim.
  world.server.start();
  ASSERT_TRUE(tap(*d, kRetryNoConnectivity));
  ASSERT_TRUE(world.until([&] { return authenticated(*d); }, {d.get()})) << toString(status(*d));
  EXPECT_FALSE(popUps(*d).noConectivityPopUpVisible);
}

TEST_F(UserInformationManagerTest, ALostConnectionInTheTownTakesThePlayerBackToTheMenu) {
  auto d = authenticatedDevice("Tala");
  engine::LogCapture log(d->log());
  // Puts the device in the town by switching the two scene roots directly, without going through a
  // room choice.
  scenes::MainScene::menuRoot(*d)->setActive(false);
  scenes::MainScene::townRoot(*d)->setActive(true);
  // Long enough for a heartbeat, so the check after it shows that being in the town does not
  // itself end the session.
  world.run(6, {d.get()});  // heartbeats go out from the town too
  ASSERT_TRUE(authenticated(*d));
  ASSERT_EQ(world.server.stop(), 0);
  // The menu and the notice come at once; the town goes with the room service's disconnection
  // report, a little later on a busy machine.
  ASSERT_TRUE(world.until([&] { return popUps(*d).noConectivityPopUpVisible && !screens::CrossRoadsSceneHolder::active(*d); },
                          {d.get()}));
  EXPECT_TRUE(screens::LandingSceneHolder::active(*d));
  EXPECT_EQ(text(popUps(*d).noConnectivityText), strings::zelvan_strings::of(*d).disconnectedFromServerPopUpDescriptionText);
  // A negative check: this message would mean the return to the menu was only reported and not
  // carried out.
  EXPECT_FALSE(log.contains("the settings window that does this is not built yet"))
      << "the town's settings manager takes the player back";
}

TEST_F(UserInformationManagerTest, TheRoomServiceTicketIsThePlayersAndWaitsForTheRequestInFlight) {
  auto d = authenticatedDevice("Tick1");
  std::vector<std::string> tickets;
  auto keep = [&](const std::string& t) { tickets.push_back(t); };
  // Gives the sync a change to carry. The sync then occupies the connection, and the assertion
  // below makes sure of it, since otherwise there would be nothing for the ticket to wait for.
  driver(*d).userInformation->addCoin(5);
  driver(*d).syncWhileInGameplay(true);
  ASSERT_NE(driver(*d).currentRequest(), Request::None);
  bool syncDone = false;
  // The callback notes, at the moment the ticket arrives, whether the sync's store message had
  // already been produced. Checking this after the wait would not tell which of the two came
  // first.
  driver(*d).requestRoomTicket([&](const std::string& t) {
    syncDone = !driver(*d).syncPlayerDataSetMsg.empty();
    keep(t);
  });
  ASSERT_TRUE(world.until([&] { return tickets.size() == 1; }, {d.get()}));
  EXPECT_TRUE(syncDone) << "the sync's fetch and store went first, one request at a time";
  // The ticket is opened with the key from the world's config and read at the current ticket time,
  // so it must be both genuine and valid now.
  const auto key = protocol::ticketKeyFromConfig(world.config, "room_ticket_key");
  EXPECT_EQ(protocol::identityOf(tickets[0], key, protocol::ticketClockNow()).userName, "Tick1");

  // Without a connection there is no ticket, at once.
  driver(*d).closeCurrentConnection();
  driver(*d).requestRoomTicket(keep);
  // Checked without running the world in between, which proves that the callback was called inside
  // requestRoomTicket itself.
  ASSERT_EQ(tickets.size(), 2u);
  EXPECT_TRUE(tickets[1].empty());
}

TEST_F(UserInformationManagerTest, AStoredNameTheServerDoesNotKnowOpensTheUsernameScreen) {
  DeviceSetup s;
  s.storedUsername = "Ghost1";  // claimed on a database that was reset since
  auto d = world.device(s);
  ASSERT_TRUE(world.until([&] { return usernameScreen(*d).usernameScreenShown(); }, {d.get()}));
  EXPECT_EQ(status(*d), AuthStatus::NotAuthenticated);
  // An unknown name is a matter for the player, not a connection failure, so the retry notice must
  // not appear.
  EXPECT_FALSE(popUps(*d).noConectivityPopUpVisible);
  EXPECT_TRUE(world.until([&] { return !loadingCovers(*d); }, {d.get()}));
  claimOnScreen(*d, "Ghost2");
  ASSERT_TRUE(world.until([&] { return authenticated(*d); }, {d.get()})) << toString(status(*d));
  EXPECT_EQ(storedName(*d), "Ghost2");
}

// A port looked up as free may be taken before the server binds it, by another test on this
// machine: the server then starts on other ports, and devices made afterwards must go there (they
// went to the old version port, and whatever held it, once).
TEST(LinkWorldTest, DevicesFindAServerThatMovedOffATakenPort) {
  // Created without starting the server, so its chosen port can be read and taken away first.
  LinkWorld world(false);
  const uint16_t taken = world.server.env().versionPort;
  // Holds the port until the end of the test. It must be in place before start(), or the server
  // would get the port it wanted.
  const testsupport::PortHolder holder(testsupport::PortHolder::Kind::Tcp, taken);
  world.start();
  EXPECT_NE(world.server.env().versionPort, taken);
  ASSERT_EQ(world.server.connect().claim("Moved1"), "1");
  DeviceSetup s;
  s.storedUsername = "Moved1";
  // Made after start(), so that its settings point to the port the server finally bound.
  auto d = world.device(s);
  EXPECT_TRUE(world.until([&] { return authenticated(*d); }, {d.get()})) << toString(status(*d));
}

TEST_F(UserInformationManagerTest, ANameTheServerWouldRefuseIsExplainedOnTheDeviceAndTheConnectionStays) {
  // Run in two languages so that the explanation is compared with each device's own texts.
  for (const char* language : {"English", "Arabic"}) {
    SCOPED_TRACE(language);
    DeviceSetup s;
    s.systemLanguage = language;
    s.name = language;
    auto d = world.device(s);
    const auto& texts = strings::zelvan_strings::of(*d);
    struct Case {
      const char* name;
      // A reference into the device's string table, valid as long as the device of this iteration
      // lives.
      const std::string& says;
    };
    const Case cases[] = {
        {"Sami Z", texts.usernameRules},              // a platform display name, with a space
        {"Sami_1", texts.usernameRules},              // not a letter or a digit
        {"\xD8\xB3\xD8\xA7\xD9\x85\xD9\x8A", texts.usernameRules},  // Arabic letters
        {"guest", texts.usernameUnavailable},         // reserved
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      claimOnScreen(*d, c.name);
      ASSERT_TRUE(world.until([&] { return text(usernameScreen(*d).feedbackMessage) == c.says; }, {d.get()}));
      // The refusal comes from the device itself: no request may be pending once the explanation
      // shows.
      EXPECT_EQ(driver(*d).currentRequest(), Request::None) << "nothing was sent";
      EXPECT_FALSE(loadingCovers(*d));
    }
    // Should the server refuse a name all the same, the reason shows and the connection stays.
    usernameScreen(*d).requestCheckAndAssignUsername("no spaces");
    // This call skips the check on the device and lets the server refuse. The request ends when
    // the answer arrives.
    ASSERT_TRUE(world.until([&] { return driver(*d).currentRequest() == Request::None; }, {d.get()}));
    // A little more time, so that a connection closed as a result of the refusal would be noticed
    // by the checks below.
    world.run(0.3, {d.get()});
    EXPECT_EQ(text(usernameScreen(*d).feedbackMessage), texts.usernameRules);
    EXPECT_EQ(driver(*d).connectionState(), ConnectionState::connected);
    EXPECT_TRUE(driver(*d).asyncClient->socketConnected());
    EXPECT_FALSE(popUps(*d).noConectivityPopUpVisible);
    // The first letter of the language keeps the names apart: "FineE" and then "FineA". The same
    // name twice would be taken in the second round.
    claimOnScreen(*d, std::string("Fine") + language[0]);
    ASSERT_TRUE(world.until([&] { return authenticated(*d); }, {d.get()})) << toString(status(*d));
  }
}

TEST_F(UserInformationManagerTest, ATearDownEndsTheSameUserWaitSoNothingRestartsBehindTheNotice) {
  auto first = authenticatedDevice("Twin1");
  DeviceSetup s;
  s.storedUsername = "Twin1";
  s.name = "second";
  auto d = world.device(s);
  engine::LogCapture log(d->log());
  ASSERT_TRUE(world.until([&] { return log.contains("waiting"); }, {d.get()})) << "the same-user wait began";
  // The server goes away while the wait is still running, which leaves a timer that could restart
  // the life cycle later.
  ASSERT_EQ(world.server.stop(), 0);
  ASSERT_TRUE(world.until([&] { return popUps(*d).noConectivityPopUpVisible; }, {d.get()}));
  // Either message can announce the failure, so both are counted together. The sum is the baseline
  // for the comparison after the jump.
  const size_t notices = log.count("No connection to the game servers") + log.count("was lost");
  LinkWorld::jump(*d, 70);  // past the longest wait
  // The jump only moves the time; this run gives a timer that has become due the chance to fire.
  world.run(1, {d.get()});
  EXPECT_EQ(log.count("No connection to the game servers") + log.count("was lost"), notices)
      << "no life cycle ran again behind the notice";
  EXPECT_TRUE(popUps(*d).noConectivityPopUpVisible);
  EXPECT_EQ(status(*d), AuthStatus::NotAuthenticated);
}

TEST_F(UserInformationManagerTest, AReplacedClientLeavesNoSocketOpenEvenWithItsConnectPending) {
  ScriptedGameServer scripted(world.server.codec(), [](const account::ServerRequestMessage&) {
    return ScriptedGameServer::Answer{"", std::nullopt, {}, true};  // the login is never answered
  });
  DeviceSetup s;
  s.storedUsername = "Solo1";
  // Points just the game server port at the scripted server, so the login is held open there.
  s.config = {{"client.game_server_port", std::to_string(scripted.port())}};
  auto d = world.device(s);
  // The first connection must have arrived before it is replaced, so that the test covers one
  // established connection as well as one still connecting.
  ASSERT_TRUE(world.until([&] { return scripted.connections() == 1; }, {d.get()}));
  driver(*d).connect();
  driver(*d).connect();  // replaced again at once, its connect still on its way
  // The replaced connect may be given up before it reaches the server, or reach it and be closed:
  // either way one socket stays open, the newest's.
  ASSERT_TRUE(world.until([&] { return scripted.connections() >= 2 && scripted.openConnections() == 1; }, {d.get()}))
      << scripted.openConnections() << " of " << scripted.connections() << " still open";
  // Two quiet seconds more, in case a replaced connect arrives late and stays open.
  world.run(2, {d.get()});
  EXPECT_EQ(scripted.openConnections(), 1) << "of " << scripted.connections();
}

TEST_F(UserInformationManagerTest, TheStartUpTimerReportsWhenTheLoginNeverCompletes) {
  claimOnServer("Dana");
  struct Case {
    const char* what;
    std::string storedName;
    std::optional<std::string> receipt;
    // May be null, in which case the log check at the end of the loop is skipped.
    const char* logLine;
  };
  const Case cases[] = {
      {"a stored receipt whose validation endpoint never answers", "Dana", std::string(R"({"reqID":0,"receipt":"r"})"),
       nullptr},
  };
  testsupport::TcpRelay silent;  // accepts and never answers
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceSetup setup;
    setup.storedUsername = c.storedName;
    // Shortens the start-up timer to 4 s, which sets the scale for the two waits below.
    setup.lifeCycleInit = std::chrono::milliseconds(4000);
    setup.config.emplace_back("client.receipt_url", "https://127.0.0.1:" + std::to_string(silent.port()) + "/");
    auto d = world.device(setup);
    // Written before the device is run by the first wait, so that start-up finds the receipt and
    // turns to the silent endpoint.
    if (c.receipt) d->settings().setString("receipt", *c.receipt);
    engine::LogCapture log(d->log());
    // The game server itself is reachable. What holds the login back is the validation, so a plain
    // connection failure cannot be mistaken for the timer.
    ASSERT_TRUE(world.until([&] { return driver(*d).connectionState() == ConnectionState::connected; }, {d.get()}));
    // One second is well inside the 4 s, so the device must still be trying and show no notice.
    world.run(1, {d.get()});
    EXPECT_EQ(status(*d), AuthStatus::Authenticating);
    EXPECT_TRUE(loadingShown(*d));
    // The limit of 10 s leaves room for the 4 s timer on a slow machine.
    ASSERT_TRUE(world.until([&] { return popUps(*d).noConectivityPopUpVisible; }, {d.get()}, std::chrono::seconds(10)));
    EXPECT_EQ(text(popUps(*d).noConnectivityText), strings::zelvan_strings::of(*d).noConnectivityPopUpDescriptionString);
    EXPECT_EQ(status(*d), AuthStatus::NotAuthenticated);
    EXPECT_FALSE(loadingShown(*d));
    if (c.logLine) {
      EXPECT_TRUE(log.contains(c.logLine));
    }
  }
}

TEST_F(UserInformationManagerTest, CoinsEarnedWhileTheConnectionIsDownAreMergedAtTheNextSync) {
  auto d = authenticatedDevice("Fadi");
  const int before = serverCoins("Fadi");
  // Device and server must agree at the start, or the sums below would prove nothing.
  ASSERT_EQ(driver(*d).userInformation->coin, before);
  ASSERT_EQ(world.server.stop(), 0);
  ASSERT_TRUE(world.until([&] { return shown(popUps(*d).noConectivityPopUpCanvasGroup); }, {d.get()}));
  // The record is still there while disconnected, and the coins are added to it. The login after
  // the restart must not overwrite them.
  driver(*d).userInformation->addCoin(50);  // a drift while the server is gone
  world.server.start();
  ASSERT_TRUE(tap(*d, kRetryNoConnectivity));
  ASSERT_TRUE(world.until([&] { return authenticated(*d); }, {d.get()}));
  driver(*d).syncWhileInGameplay(false);
  // A filled store message marks the point where the sync has got past its fetch and merged the
  // two sides.
  ASSERT_TRUE(world.until([&] { return !driver(*d).syncPlayerDataSetMsg.empty(); }, {d.get()}));
  // With 100 coins before, both sides must now hold 150: the earned amount is added to the
  // server's value once.
  EXPECT_EQ(serverCoins("Fadi"), before + 50);
  EXPECT_EQ(driver(*d).userInformation->coin, before + 50);
  // The session amount is the part not yet sent. Had it stayed at 50, the next sync would add it a
  // second time.
  EXPECT_EQ(driver(*d).userInformation->coinSession, 0);
}

TEST_F(UserInformationManagerTest, APurchaseWhoseSyncWasCutOffReachesTheServerAfterTheNextLogin) {
  auto d = authenticatedDevice("Huda");
  std::string out;
  // Credited on the server behind the device's back, so a sync is needed before the device knows
  // of the funds.
  ASSERT_EQ(world.server.admin({"credit", "Huda", "coins", "3000"}, &out), 0) << out;
  const int funds = serverCoins("Huda");
  driver(*d).syncWhileInGameplay(false);
  ASSERT_TRUE(world.until([&] { return driver(*d).userInformation->coin == funds; }, {d.get()}));
  // What the buy pop-up does to the record when it takes the price of a thob.
  auto thob = catalog::TarvexProducts::instance(*d)->pList.find("3-3-1-1");
  // A fatal check, because the price is read through this pointer right afterwards.
  ASSERT_NE(thob, nullptr);
  // This reference is used for the purchase alone. After the new login the record is fetched from
  // the driver again, as the login may have replaced it.
  auto& record = *driver(*d).userInformation;
  record.addCoin(-thob->productPrice);
  record.boughtProducts.push_back(thob);
  // The product goes into two lists: everything owned, and what the server has not been told yet.
  // The second one carries the purchase over to the next sync.
  record.boughtProductsSession.push_back(thob);
  // The connection is lost before the purchase's sync.
  ASSERT_EQ(world.server.stop(), 0);
  ASSERT_TRUE(world.until([&] { return shown(popUps(*d).noConectivityPopUpCanvasGroup); }, {d.get()}));
  world.server.start();
  ASSERT_TRUE(tap(*d, kRetryNoConnectivity));
  ASSERT_TRUE(world.until([&] { return authenticated(*d); }, {d.get()}));
  // The fresh login keeps the purchase and its price...
  EXPECT_EQ(driver(*d).userInformation->coin, funds - thob->productPrice);
  EXPECT_NE(account::UserInformation::productIds(driver(*d).userInformation->boughtProducts).find("3-3-1-1"),
            std::string::npos);
  // ... and the next sync takes both to the server, once.
  driver(*d).syncWhileInGameplay(false);
  // The session list is emptied once the purchase has been handed over, so it serves as the signal
  // that the sync is complete.
  ASSERT_TRUE(world.until([&] { return driver(*d).userInformation->boughtProductsSession.empty(); }, {d.get()}));
  EXPECT_EQ(serverCoins("Huda"), funds - thob->productPrice);
  ASSERT_EQ(world.server.admin({"player", "Huda"}, &out), 0);
  EXPECT_NE(out.find("boughtProducts = ") , std::string::npos);
  // The search starts at the "boughtProducts = " entry, so the same id in an earlier part of the
  // output does not count as a purchase.
  EXPECT_NE(out.substr(out.find("boughtProducts = ")).find("3-3-1-1"), std::string::npos) << out;
  EXPECT_TRUE(driver(*d).userInformation->boughtProductsSession.empty());
  EXPECT_EQ(driver(*d).userInformation->coinSession, 0);
}

TEST_F(UserInformationManagerTest, AMergeBelowZeroStoresZero) {
  auto d = authenticatedDevice("Rami");
  const int before = serverCoins("Rami");
  // Goes 5 below what the server holds: with 100 coins the change is -105 and the merge would give
  // -5.
  driver(*d).userInformation->addCoin(-(before + 5));  // spent more than the server holds
  driver(*d).syncWhileInGameplay(true);
  ASSERT_TRUE(world.until([&] { return !driver(*d).syncPlayerDataSetMsg.empty(); }, {d.get()}));
  EXPECT_EQ(serverCoins("Rami"), 0);
  // The device takes over the corrected value too, so both sides agree on 0.
  EXPECT_EQ(driver(*d).userInformation->coin, 0);
}

}  // namespace
