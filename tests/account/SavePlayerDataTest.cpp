// The platform sign-in link on the desktop game services (accounts and saved games in a folder
// the devices share) against the real brakora-account: an empty saved game, a second device on
// the same platform account, the conflict pop-up and both answers, a declined sign-in, the
// landing menu's sign-in button, and the iOS identity road (on the real validation endpoint and
// on a scripted one).
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <nlohmann/json.hpp>

#include "account/SavePlayerData.h"
#include "account/UsernameGuiScript.h"
#include "account/magicMashroom.h"
#include "engine/base/Log.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/GuiSystem.h"
#include "engine/gui/InputField.h"
#include "engine/gui/Text.h"
#include "engine/input/Input.h"
#include "platform/crypto/Base64.h"
#include "platform/crypto/Signature.h"
#include "platform/gameservices/DesktopGameServices.h"
#include "protocol/platform/IdentityProof.h"
#include "screens/popUpManager.h"
#include "strings/zelvan_strings.h"
#include "support/HttpsServer.h"
#include "support/LinkWorld.h"

using namespace accounttest;
using account::AuthStatus;
using platform::gameservices::DesktopGameServices;

namespace {

// GoogleTest builds a fresh fixture, and so a fresh world, for each test. Within one test, devices
// configured with the same platform account share one saved game under the world's directory, and
// that is what lets a second device find what the first one stored.
class SavePlayerDataTest : public ::testing::Test {
 protected:
  LinkWorld world;

  // Reads the saved game straight from the folder the devices share, bypassing the device under
  // test. For "alice.p" that is gameservices/alice.p/ plus the default game name and ".save". The
  // contents come back still encrypted, so callers pass them through Decrypt with usernameKey().
  std::string saveFile(const std::string& platformAccount) const {
    return testsupport::readFile(world.dir / "gameservices" / platformAccount / (std::string(account::SavePlayerData::kDefaultSavedGameName) + ".save"));
  }
  // Taken from the world's config, so that linkOnPlatform encrypts with the same key the tests use
  // to decrypt what a device wrote.
  std::string usernameKey() const { return engine::Keys::fromConfig(world.config).usernameKey; }

  DeviceSetup onPlatform(const std::string& platformAccount, const std::string& displayName = {}) {
    DeviceSetup s;
    s.config = {{"client.gameservices_account", platformAccount}};
    // Without a display name the setting is left out altogether rather than set to an empty
    // string.
    if (!displayName.empty()) s.config.emplace_back("client.gameservices_display_name", displayName);
    return s;
  }

  // Drives the real widgets by input events. The ASSERT macros return from this helper alone, so
  // after a failure here the calling test goes on to its own next wait.
  void claimOnScreen(engine::Device& d, const std::string& name) {
    engine::InputField* field = usernameScreen(d).usernameInputFeild.get();
    // A loading cover can still lie over the screen once it is shown, so both conditions must hold
    // before the field is tapped.
    ASSERT_TRUE(world.until([&] { return usernameScreen(d).usernameScreenShown() && !loadingCovers(d); }, {&d}));
    ASSERT_TRUE(world.until([&] { return tap(d, "usernameInputFeild"); }, {&d}));
    ASSERT_TRUE(world.until([&] { return field->isFocused(); }, {&d}));
    // The field may hold a prefilled display name, and typing would add to it. Each backspace is
    // followed by a short run so that the device handles that key before the text is looked at
    // again.
    while (!field->text().empty()) {
      engine::Input::of(d).pressKey(engine::Key::Backspace);
      world.run(0.05, {&d});
    }
    engine::Input::of(d).typeText(name);
    // Enter is tapped after the whole name has arrived in the field, otherwise a partial name
    // could be submitted.
    ASSERT_TRUE(world.until([&] { return field->text() == name; }, {&d}));
    ASSERT_TRUE(tap(d, strings::zelvan_strings::of(d).enter));
  }

  // A platform account whose saved game already holds a username (linked on another phone).
  void linkOnPlatform(const std::string& platformAccount, const std::string& name) {
    // The server has to know the name as well: a device that reads it from the saved game goes on
    // to log in with it.
    ASSERT_EQ(world.server.connect().claim(name), "1");
    // The services run on a private io_context driven by hand. Each run() returns once the queued
    // work is done and leaves the context stopped, so restart() is needed before the next step can
    // run.
    boost::asio::io_context io;
    DesktopGameServices::Options o;
    o.dir = world.dir / "gameservices";
    o.account = platformAccount;
    DesktopGameServices services(io, o, engine::makeLogger("other-phone"));
    // The result is ignored here; a sign-in that failed would show later, when the device under
    // test does not find the name.
    services.authenticate([](bool, std::string) {});
    io.run();
    io.restart();
    platform::gameservices::SavedGameHandle game;
    // The callback fills the handle during the run() below. That run must finish before
    // commitUpdate, which would otherwise be given an empty handle.
    services.openWithAutomaticConflictResolution(account::SavePlayerData::kDefaultSavedGameName,
                                                 [&](auto, platform::gameservices::SavedGameHandle g) { game = g; });
    io.run();
    io.restart();
    // The name is stored encrypted, in the form
    // AnEmptySavedGameOffersTheDisplayNameThenTakesTheClaimedName reads back from a device's own
    // save.
    services.commitUpdate(game, " ", account::magicMashroom::Encrypt(name, usernameKey()), [](auto, auto) {});
    io.run();
  }
};

TEST_F(SavePlayerDataTest, AnEmptySavedGameOffersTheDisplayNameThenTakesTheClaimedName) {
  auto d = world.device(onPlatform("alice.p", "AlicePlays"));
  ASSERT_TRUE(world.until([&] { return usernameScreen(*d).usernameScreenShown(); }, {d.get()}));
  EXPECT_EQ(usernameScreen(*d).usernameInputFeild->text(), "AlicePlays") << "prefilled with the platform's display name";
  // Signed in to the platform and authenticated with the game server are separate states: here the
  // first holds while the player still has no username.
  EXPECT_TRUE(account::SavePlayerData::instance(*d)->AuthenticatedGoogle());

  claimOnScreen(*d, "AliceP");
  ASSERT_TRUE(world.until([&] { return authenticated(*d); }, {d.get()})) << toString(status(*d));
  // The restart moved the name into the saved game and off the device.
  EXPECT_FALSE(d->settings().hasKey("UserName"));
  // Checked on disk, because the name shown by the running device would not prove that the saved
  // game was written.
  EXPECT_EQ(account::magicMashroom::Decrypt(saveFile("alice.p"), usernameKey()), "AliceP");
  EXPECT_EQ(driver(*d).userInformation->userName, "AliceP");

  // Another phone signed in to the same platform account gets the name without any screen.
  world.afterServerSawClose([&] { d.reset(); });
  DeviceSetup other = onPlatform("alice.p");
  // A device with its own name and no stored username, so the saved game is the one place the name
  // can come from.
  other.name = "tablet";
  auto tablet = world.device(other);
  ASSERT_TRUE(world.until([&] { return authenticated(*tablet); }, {tablet.get()})) << toString(status(*tablet));
  EXPECT_EQ(driver(*tablet).userInformation->userName, "AliceP");
  EXPECT_FALSE(usernameScreen(*tablet).usernameScreenShown());
  EXPECT_FALSE(tablet->settings().hasKey("UserName"));
}

TEST_F(SavePlayerDataTest, ALocalNameAndACloudNameAskWhichToKeep) {
  // One row per answer. expected is the name the player ends up with, and localKept tells which
  // side that name was on.
  struct Case {
    const char* answer;
    const char* button;
    std::string expected;
    bool localKept;
    bool signedIn;
  };
  const Case cases[] = {
      {"yes: the cloud user", "PopUpCanvas/signInConflictPopUp/Card/yesButton", "Cloudy1", false, true},
      {"no: the local user", "PopUpCanvas/signInConflictPopUp/Card/noButton", "Local2", true, false},
      {"close: the local user", "PopUpCanvas/signInConflictPopUp/Card/closeButton", "Local3", true, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    const std::string platformAccount = "bob" + std::to_string(++n);
    // The expected name goes to the winning side and the other side gets a made-up one. Row 1
    // gives cloud "Cloudy1" and local "Local1"; row 2 gives cloud "Cloud2" and local "Local2". No
    // name or platform account repeats, so the rows cannot disturb each other on the server.
    const std::string cloud = c.localKept ? "Cloud" + std::to_string(n) : c.expected;
    const std::string local = c.localKept ? c.expected : "Local" + std::to_string(n);
    linkOnPlatform(platformAccount, cloud);
    // Both names are claimed, so that whichever one the answer picks can log in.
    ASSERT_EQ(world.server.connect().claim(local), "1");
    DeviceSetup setup = onPlatform(platformAccount);
    setup.storedUsername = local;
    auto d = world.device(setup);
    // The visible flag alone is not enough: the tap further down needs a pop-up that already
    // accepts input.
    ASSERT_TRUE(world.until([&] { return popUps(*d).signInConflictPopUpVisible && popUps(*d).signInConflictPopUpCanvasGroup->interactable; },
                            {d.get()}));
    EXPECT_EQ(status(*d), AuthStatus::Conflict);
    EXPECT_EQ(popUps(*d).signInConflictDescription->text,
              strings::zelvan_strings::of(*d).signInConflictDescription + " " + cloud + " ?");
    EXPECT_FALSE(loadingShown(*d));
    ASSERT_TRUE(tap(*d, c.button));
    ASSERT_TRUE(world.until([&] { return authenticated(*d); }, {d.get()})) << toString(status(*d));
    EXPECT_EQ(driver(*d).userInformation->userName, c.expected);
    // Keeping the cloud name removes the local copy. Keeping the local name leaves it stored and,
    // as the next check shows, leaves the device signed out of the platform.
    EXPECT_EQ(d->settings().hasKey("UserName"), c.localKept);
    EXPECT_EQ(account::SavePlayerData::instance(*d)->AuthenticatedGoogle(), c.signedIn);
    EXPECT_FALSE(popUps(*d).signInConflictPopUpVisible);
  }
}

TEST_F(SavePlayerDataTest, ADeclinedSignInIsNotTriedAgainUntilThePlayerAsks) {
  auto d = world.device();  // this desktop names no platform account: sign-in is declined
  ASSERT_TRUE(world.until([&] { return usernameScreen(*d).usernameScreenShown(); }, {d.get()}));
  // The refusal is written to the settings, which is how it outlives the device object and reaches
  // the next start.
  EXPECT_EQ(d->settings().getInt("dontSignInGoogle"), 1);
  EXPECT_EQ(usernameScreen(*d).usernameInputFeild->text(), "");

  // The next start, now with a platform account, does not try on its own.
  const auto dataDir = d->dataDir();
  // The path was copied beforehand because the device is gone after this. It must also be gone
  // before another one opens the same data directory.
  d.reset();
  DeviceSetup again = onPlatform("carla", "Carla");
  again.dataDir = dataDir;
  auto next = world.device(again);
  // Attached before the first wait, so that a message logged while the device starts up under that
  // wait is caught.
  engine::LogCapture log(next->log());
  ASSERT_TRUE(world.until([&] { return usernameScreen(*next).usernameScreenShown(); }, {next.get()}));
  EXPECT_TRUE(log.contains("Player asked to sign out of google play game service account"));
  EXPECT_FALSE(account::SavePlayerData::instance(*next)->AuthenticatedGoogle());
  // The account does have a display name, "Carla"; the empty field shows that it was not asked
  // for.
  EXPECT_EQ(usernameScreen(*next).usernameInputFeild->text(), "");

  // The landing menu's button signs in; the empty saved game offers the display name.
  const std::string login = strings::zelvan_strings::of(*next).login;
  // The button is addressed by its localized label. The tap sits inside the condition and is tried
  // again until it lands, and && keeps it from being attempted while a loading cover is up.
  ASSERT_TRUE(world.until([&] { return !loadingCovers(*next) && tap(*next, login); }, {next.get()}));
  ASSERT_TRUE(world.until([&] { return usernameScreen(*next).usernameInputFeild->text() == "Carla"; }, {next.get()}));
  EXPECT_TRUE(account::SavePlayerData::instance(*next)->AuthenticatedGoogle());
  // The sign-in removes the refusal key itself, rather than storing another value under it.
  EXPECT_FALSE(next->settings().hasKey("dontSignInGoogle"));
}

TEST_F(SavePlayerDataTest, TheLandingButtonSignsOutAfterAskingAndTheNameStaysInTheSavedGame) {
  // The name exists in the saved game and not on the device, so authentication here already proves
  // that the platform sign-in worked.
  linkOnPlatform("dina", "Dina9");
  auto d = world.device(onPlatform("dina"));
  ASSERT_TRUE(world.until([&] { return authenticated(*d); }, {d.get()}));
  const std::string logout = strings::zelvan_strings::of(*d).logout;
  ASSERT_TRUE(world.until([&] { return !loadingCovers(*d) && tap(*d, logout); }, {d.get()}));
  ASSERT_TRUE(world.until([&] { return popUps(*d).googleSignOutPopUpVisible; }, {d.get()}));
  EXPECT_TRUE(account::SavePlayerData::instance(*d)->AuthenticatedGoogle()) << "nothing happens before the answer";
  ASSERT_TRUE(world.until([&] { return tap(*d, "PopUpCanvas/googleSignOutPopUp/Card/yesButton"); }, {d.get()}));
  ASSERT_TRUE(world.until([&] { return usernameScreen(*d).usernameScreenShown(); }, {d.get()}));
  EXPECT_FALSE(account::SavePlayerData::instance(*d)->AuthenticatedGoogle());
  EXPECT_EQ(usernameScreen(*d).usernameInputFeild->text(), "");
  // Signing out clears the name from the screen, yet the shared file must still hold it for the
  // next sign-in.
  EXPECT_EQ(account::magicMashroom::Decrypt(saveFile("dina"), usernameKey()), "Dina9");
  // The same button now offers the opposite action, and is found under the login label.
  ASSERT_TRUE(world.until(
      [&] { return engine::GuiSystem::of(*d).findControl(strings::zelvan_strings::of(*d).login) != nullptr; }, {d.get()}));
}

TEST_F(SavePlayerDataTest, TheIdentityRoadWithoutAValidationEndpointEndsInNoConnectivity) {
  struct Case {
    const char* what;
    std::string url;
    const char* logLine;
  };
  const Case cases[] = {
      {"nothing listens", "https://127.0.0.1:" + std::to_string(testsupport::freeTcpPort()) + "/", "identity validation endpoint"},
      {"none configured", "", "no identity validation endpoint is configured"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceSetup setup = onPlatform("erin");
    // Selects the identity road in place of the saved-game one. The endpoint setting after it is
    // what the two rows vary.
    setup.config.emplace_back("client.gameservices_road", "ios");
    setup.config.emplace_back("client.receipt_url", c.url);
    auto d = world.device(setup);
    engine::LogCapture log(d->log());
    ASSERT_TRUE(world.until([&] { return popUps(*d).noConectivityPopUpVisible; }, {d.get()}));
    EXPECT_TRUE(log.contains(c.logLine));
    // The failure must also end the attempt; a device left authenticating behind the notice would
    // fail here.
    EXPECT_EQ(status(*d), AuthStatus::NotAuthenticated);
  }
}

TEST_F(SavePlayerDataTest, TheIdentityRoadWithTheRealValidationEndpointEndsAuthenticated) {
  // A device holding a claimed name signs in to the platform: the server links the identity to
  // the name and the device gives its own copy up. Another device of the same platform account
  // then gets the name from the server; one of an account nobody linked gets the username screen.
  ASSERT_EQ(world.server.connect().claim("Hala1"), "1");
  // Sets no client.receipt_url, unlike the other two identity tests, so the world's own setting
  // applies. The display name is derived from the account: "new" becomes "newAlias".
  auto onIOS = [&](const std::string& account, const std::string& name) {
    DeviceSetup setup = onPlatform(account, account + "Alias");
    setup.config.emplace_back("client.gameservices_road", "ios");
    setup.storedUsername = name;
    return world.device(setup);
  };
  {
    auto d = onIOS("hala", "Hala1");
    ASSERT_TRUE(world.until([&] { return authenticated(*d); }, {d.get()}));
    EXPECT_EQ(driver(*d).userInformation->userName, "Hala1");
    EXPECT_FALSE(d->settings().hasKey("UserName")) << "the name lives with the identity now";
    // Waiting for the server to notice the close matters because the next device logs in with the
    // same name, which must no longer be in play.
    world.afterServerSawClose([&] { d.reset(); });
  }
  {
    // Same platform account, nothing stored locally: the name can only come from the link made in
    // the block before.
    auto d = onIOS("hala", "");
    ASSERT_TRUE(world.until([&] { return authenticated(*d); }, {d.get()}));
    EXPECT_EQ(driver(*d).userInformation->userName, "Hala1");
    world.afterServerSawClose([&] { d.reset(); });
  }
  auto d = onIOS("new", "");
  ASSERT_TRUE(world.until([&] { return usernameScreen(*d).usernameScreenShown(); }, {d.get()}));
  EXPECT_EQ(usernameScreen(*d).usernameInputFeild->text(), "newAlias");
}

TEST_F(SavePlayerDataTest, TheIdentityRoadFollowsTheValidationAnswer) {
  ASSERT_EQ(world.server.connect().claim("Fara1"), "1");
  // The scripted endpoint presents the test server's own certificate and key.
  testsupport::HttpsServer endpoint(world.server.env().dir / "tls/server.crt", world.server.env().dir / "tls/server.key");
  const auto platformKey = platform::VerifyingKey::fromPemFile(world.config.path("keys.identity_public_key"));
  // Three flags for three possible endings; each row sets exactly one of them.
  struct Case {
    const char* what;
    std::string answer;
    bool authenticatedAs;  ///< Fara1
    bool screenWithAlias;
    bool noConnectivity;
  };
  const Case cases[] = {
      {"a known identity", R"({"isValidGameCenterPlayer":true,"playerUsername":"Fara1","createAnewUser":false})", true, false, false},
      {"a new identity", R"({"isValidGameCenterPlayer":true,"playerUsername":"","createAnewUser":true})", false, true, false},
      {"a refused identity", R"({"isValidGameCenterPlayer":false})", false, false, true},
      {"an unreadable answer", "not json", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    endpoint.setAnswer(c.answer);
    DeviceSetup setup = onPlatform("fara", "FaraAlias");
    setup.config.emplace_back("client.gameservices_road", "ios");
    setup.config.emplace_back("client.receipt_url", "https://127.0.0.1:" + std::to_string(endpoint.port()) + "/");
    auto d = world.device(setup);
    // Waits for any of the three endings and then checks each one. A wrong ending thus fails at
    // the check that names it instead of as a timeout.
    ASSERT_TRUE(world.until([&] { return authenticated(*d) || usernameScreen(*d).usernameScreenShown() ||
                                         popUps(*d).noConectivityPopUpVisible; },
                            {d.get()}));
    EXPECT_EQ(authenticated(*d), c.authenticatedAs);
    // The record is read only when a login is expected, since there is none to look at in the
    // other rows.
    if (c.authenticatedAs) {
      EXPECT_EQ(driver(*d).userInformation->userName, "Fara1");
    }
    EXPECT_EQ(usernameScreen(*d).usernameScreenShown(), c.screenWithAlias);
    if (c.screenWithAlias) {
      EXPECT_EQ(usernameScreen(*d).usernameInputFeild->text(), "FaraAlias");
    }
    EXPECT_EQ(popUps(*d).noConectivityPopUpVisible, c.noConnectivity);

    // What the endpoint got: the form field "rec" with the identity and a signature it can check.
    const auto message = nlohmann::json::parse(testsupport::HttpsServer::formValue(endpoint.lastBody(), "rec"));
    EXPECT_EQ(message["reqID"], 2);
    EXPECT_EQ(message["playerId"], "desktop:fara");
    // False because no username was stored on this device before it started.
    EXPECT_EQ(message["hasAlocalUserName"], false);
    // The proof is rebuilt from the fields as they were sent, with the salt decoded from base64
    // back to bytes. Any field altered on the way would make the signature check below fail.
    const protocol::IdentityProof proof{message["playerId"], message["bundleId"], message["timeStamp"].get<int64_t>(),
                                        platform::base64Decode(message["salt"].get<std::string>())};
    EXPECT_TRUE(protocol::verifyIdentity(proof, platform::base64Decode(message["signature"].get<std::string>()),
                                         platformKey));
    // Only the authenticated row has a logged-in name to release, so only its closing is waited
    // for; the other devices simply go at the end of the iteration.
    if (c.authenticatedAs) world.afterServerSawClose([&] { d.reset(); });
  }
}

}  // namespace
