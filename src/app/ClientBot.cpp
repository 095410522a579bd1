/*
 * Steps a scripted player through the GUI with small state machines, moving at most one stage per
 * update. A parsed script enters through update(), which skips the tutorial and then hands over to
 * the username stages, to roomUpdate(), or, for the ruby scripts once the room stages are done, to
 * rubyUpdate(). A tap that finds no control leaves the stage as it is, so it is tried again on the
 * next update. The three machines share wait_, which holds back all of them; the room and ruby
 * stages also share since_ for their time limits. Only stage_ reaching Done ends the bot.
 */
#include "app/ClientBot.h"

#include <stdexcept>

#include <spdlog/spdlog.h>

#include "account/UserInformationManager.h"
#include "account/UsernameGuiScript.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/gui/GuiSystem.h"
#include "engine/gui/InputField.h"
#include "engine/input/Input.h"
#include "platform/realtime/RealtimeClient.h"
#include "protocol/account/RubyPacks.h"
#include "rooms/AccountLink.h"
#include "rooms/zelvanNetworkManager.h"
#include "screens/CrossRoadsSceneHolder.h"
#include "screens/LandingSceneHolder.h"
#include "screens/LoadingUIManager.h"
#include "screens/popUpManager.h"
#include "shop/Purchaser.h"
#include "strings/zelvan_strings.h"

namespace app {

namespace {
// The town dashboard's settings button, by its object's path.
constexpr const char* kSettingsButton = "CrossRoadsSceneHolder/CrossRoads/TownCanvas/generalGameplayDashbord/settingsButton";
}  // namespace

// Splits at the first colon only, so "chat:a:b" gives the action "chat" and the argument "a:b".
// Without a colon the whole text is the action and the argument is empty.
ClientBot::Script ClientBot::parse(const std::string& text) {
  const auto colon = text.find(':');
  Script s{text.substr(0, colon), colon == std::string::npos ? std::string() : text.substr(colon + 1)};
  // These actions need something after the colon: "claim:" and "claim" are both refused.
  if ((s.action == "claim" || s.action == "choose-room" || s.action == "shop" || s.action == "chat" ||
       s.action == "kick" || s.action == "ride") &&
      !s.argument.empty())
    return s;
  // These take no argument, and the test is on the colon itself, so "walk:" is refused even though
  // its argument is empty.
  if ((s.action == "nearest-room" || s.action == "drive" || s.action == "walk" || s.action == "refuel" ||
       s.action == "ruby-store" || s.action == "back-to-menu") &&
      colon == std::string::npos)
    return s;
  // Only a known pack id gets through here, which is what lets rubyUpdate() use the pack without a
  // null check when it buys.
  if (s.action == "buy-rubies" && account::rubyPack(s.argument)) return s;
  std::string packs;
  for (const auto& p : account::kRubyPacks) packs += (packs.empty() ? "" : ", ") + std::string(p.id);
  throw std::invalid_argument("unknown bot script '" + text +
                              "' (known: claim:NAME, nearest-room, choose-room:NAME, drive, ride:NAME, walk, shop:ID, refuel, "
                              "ruby-store, back-to-menu, chat:TEXT, kick:NAME, buy-rubies:PACK with PACK one of " +
                              packs + ")");
}

void ClientBot::update() {
  if (stage_ == Stage::Done) return;
  // A wait of 3 skips the next three updates and acts on the fourth. It counts updates, while the
  // since_ limits count seconds and keep running meanwhile.
  if (wait_ > 0) {
    --wait_;
    return;
  }
  engine::GuiSystem& gui = engine::GuiSystem::of(device());
  engine::Input& input = engine::Input::of(device());
  // The first-run tutorial covers the menu: skip it as a player would.
  if (screens::popUpManager* popUps = screens::popUpManager::instance(device()); popUps && popUps->tutorialViewVisible) {
    // Returns whether or not the tap landed, so no script stage runs while the tutorial is
    // visible.
    if (gui.tapControl("PopUpCanvas/tutorialView/Card/skipOrFinishButton")) wait_ = 3;
    return;
  }
  // The ruby scripts use roomUpdate() to get into a room first. This test has to come before the
  // general one below, or they would never leave the room stages.
  const bool rubies = script.action == "buy-rubies" || script.action == "ruby-store";
  if (rubies && roomStage_ == RoomStage::Done) return rubyUpdate();
  if (script.action != "claim") return roomUpdate();
  // Asked only before the bot has touched the field, and ahead of the screen check below, because
  // a phone that signs in with its name never shows the username screen. Once typing has begun, a
  // sign-in no longer counts as a name held beforehand.
  if (stage_ == Stage::WaitScreen)
    if (rooms::AccountLink* account = rooms::AccountLink::of(device()); account && account->authorised())
      return alreadyNamed(account->userName());
  account::UsernameGuiScript* screen = account::UsernameGuiScript::instance(device());
  engine::InputField* field = screen ? screen->usernameInputFeild.get() : nullptr;
  // This holds for the later stages too: if the screen goes away halfway, the bot keeps its stage
  // and waits.
  if (!screen || !field || !screen->usernameScreenShown()) return;
  switch (stage_) {
    case Stage::WaitScreen:
      log().info("bot: the username screen is open; claiming {}", script.argument);
      stage_ = Stage::TapField;
      break;
    case Stage::TapField:
      if (gui.tapControl("usernameInputFeild")) {
        stage_ = Stage::Clear;
        wait_ = 3;
      }
      break;
    case Stage::Clear:
      // Keys need the focus, so losing it while clearing sends the bot back to tap the field
      // again.
      if (!field->isFocused()) {
        stage_ = Stage::TapField;
      } else if (!field->text().empty()) {
        // One Backspace per pass, then two updates for it to take effect. The text is read again
        // each time, so a name of any length is cleared without counting its letters.
        input.pressKey(engine::Key::Backspace);
        wait_ = 2;
      } else {
        stage_ = Stage::Type;
      }
      break;
    case Stage::Type:
      input.typeText(script.argument);
      stage_ = Stage::Typed;
      wait_ = 2;
      break;
    case Stage::Typed:
      // Enter is pressed only when the field holds exactly the wanted name. A mismatch ends the
      // script with a warning but leaves failed_ unset, so the program goes on running.
      if (field->text() != script.argument) {
        log().warn("bot: the field reads '{}', not '{}'", field->text(), script.argument);
        stage_ = Stage::Done;
      } else if (gui.tapControl(strings::zelvan_strings::of(device()).enter)) {
        log().info("bot: pressed enter to claim {}", script.argument);
        stage_ = Stage::Done;
      }
      break;
    case Stage::Done:
      break;
  }
}

void ClientBot::alreadyNamed(const std::string& name) {
  // Set first, so both outcomes end the script and this runs once.
  stage_ = Stage::Done;
  if (name == script.argument) {
    log().info("bot: this phone already has the name '{}'; nothing to claim", name);
    return;
  }
  log().error("bot: this phone already has the name '{}', so it cannot claim '{}' (a phone keeps the name it claimed)",
              name, script.argument);
  // The flag has to be set along with the quit request, since it is what marks the run as failed.
  failed_ = true;
  device().requestQuit();
}

void ClientBot::roomUpdate() {
  engine::GuiSystem& gui = engine::GuiSystem::of(device());
  engine::Input& input = engine::Input::of(device());
  const strings::zelvan_strings& strings = strings::zelvan_strings::of(device());
  auto& client = realtime::RealtimeClient::of(device());
  const double now = device().time().time();
  auto next = [&](RoomStage stage, int frames = 3) {
    // Every stage change restarts since_, so a limit counts from the moment its stage was entered.
    // Stages that repeat a step set wait_ directly instead and keep their clock.
    roomStage_ = stage;
    since_ = now;
    wait_ = frames;
  };
  // The browser's text fields in drawing order: search, room name, players.
  auto field = [&](size_t index) -> std::string {
    size_t n = 0;
    // The counter moves only on text fields, because the kind is tested first. With a label, field
    // A and field B, index 1 passes over A at count 0 and answers B; too few fields give an empty
    // id, which callers take as "not yet".
    for (const auto& c : gui.controls())
      if (c.kind == engine::GuiControl::Kind::TextField && n++ == index) return c.id;
    return {};
  };
  switch (roomStage_) {
    case RoomStage::WaitMenu: {
      rooms::AccountLink* account = rooms::AccountLink::of(device());
      if (!account || !account->authorised()) return;
      const bool nearest = script.action != "choose-room";  // drive, ride, walk, chat and kick take the nearest room too
      const std::string& button = nearest ? strings.nearestRoomString : strings.chooseRoomString;
      if (!gui.tapControl(button)) return;  // the room buttons show once the menu offers them
      log().info("bot: pressed {}", nearest ? "nearest room" : "choose a room");
      next(nearest ? RoomStage::InRoom : RoomStage::WaitLobby);
      break;
    }
    case RoomStage::WaitLobby:
      // Being in the lobby is not enough by itself: two seconds must also have passed since the
      // button was pressed.
      if (client.state() == realtime::ClientState::JoinedLobby && now - since_ > 2) next(RoomStage::Search);
      break;
    case RoomStage::Search:
      if (const std::string id = field(0); !id.empty() && gui.tapControl(id)) {
        input.typeText(script.argument);
        next(RoomStage::Searched, 6);
      }
      break;
    case RoomStage::Searched:
      // The join button is tried on each update until three seconds after the search was typed;
      // after that the bot turns to creating the room.
      if (gui.tapControl(strings.joinButtonText)) {
        log().info("bot: joining a listed room matching '{}'", script.argument);
        next(RoomStage::InRoom);
      } else if (now - since_ > 3) {
        next(RoomStage::NameField);
      }
      break;
    case RoomStage::NameField:
      if (const std::string id = field(1); !id.empty() && gui.tapControl(id)) next(RoomStage::ClearName);
      break;
    case RoomStage::ClearName: {
      auto* manager = rooms::zelvanNetworkManager::instance(device());
      // The name is read from the manager, not from the field. Since wait_ is set without next(),
      // the five seconds cover the whole clearing, after which the bot types anyway.
      if (manager && !manager->browser.roomName.empty() && now - since_ < 5) {
        input.pressKey(engine::Key::Backspace);
        wait_ = 2;
      } else {
        input.typeText(script.argument);
        next(RoomStage::Create, 6);
      }
      break;
    }
    case RoomStage::Create:
      if (gui.tapControl(strings.createRoomLabelText)) {
        log().info("bot: creating the room '{}'", script.argument);
        next(RoomStage::InRoom);
      }
      break;
    case RoomStage::InRoom:
      if (rooms::zelvanNetworkManager::shared(device()).playerSpwaned) {
        log().info("bot: in room '{}'", client.currentRoom() ? client.currentRoom()->name() : std::string());
        // For the ruby scripts, Done here is the signal that makes update() switch to
        // rubyUpdate().
        next(script.action == "back-to-menu" ? RoomStage::OpenSettings : RoomStage::Done, 0);
      }
      break;
    case RoomStage::OpenSettings:
      // The button takes touches once its panel has faded in.
      if (gui.tapControl(kSettingsButton)) {
        log().info("bot: pressed the dashboard's settings button");
        next(RoomStage::MainMenuButton);
      }
      break;
    case RoomStage::MainMenuButton:
      if (gui.tapControl(strings.mainPageString)) {
        log().info("bot: pressed '{}' in the settings window", strings.mainPageString);
        next(RoomStage::BackOnMenu);
      } else if (now - since_ > 5) {
        log().warn("bot: the settings window shows no main-menu button; pressing the settings button again");
        // Goes round between these two stages for as long as the button stays away; there is no
        // final limit.
        next(RoomStage::OpenSettings);
      }
      break;
    case RoomStage::BackOnMenu: {
      engine::GameObject* town = screens::CrossRoadsSceneHolder::GameObjectInstance(device());
      // All three must hold: the menu is active, the town is absent or inactive, and the client
      // has left its room. The menu alone would not prove the room was left.
      if (screens::LandingSceneHolder::active(device()) && !(town && town->activeInHierarchy()) && !client.inRoom()) {
        log().info("bot: back on the landing menu; the room is left");
        next(RoomStage::Done, 0);
      }
      break;
    }
    case RoomStage::Done:
      // The ruby scripts must not end here, as their store stages are still to come.
      if (script.action != "buy-rubies" && script.action != "ruby-store") stage_ = Stage::Done;
      break;
  }
}

void ClientBot::rubyUpdate() {
  engine::GuiSystem& gui = engine::GuiSystem::of(device());
  shop::Purchaser* purchaser = shop::Purchaser::instance(device());
  account::UserInformationManager* driver = account::UserInformationManager::instance(device());
  if (!purchaser || !driver || !driver->userInformation) return;
  const auto state = shop::Purchaser::shared(device()).currentPurchaserVisibalityState;
  const double now = device().time().time();
  const int32_t rubies = driver->userInformation->ruby;
  // Null for ruby-store, which has no argument. That script ends in WaitStore, so the stages that
  // use the pack run only for buy-rubies.
  const account::RubyPack* pack = account::rubyPack(script.argument);
  const std::string window = "getMoreDiamondsCanvas/Window/";
  auto next = [&](RubyStage stage, int frames = 3) {
    rubyStage_ = stage;
    since_ = now;
    wait_ = frames;
  };
  auto giveUp = [&](const std::string& why) {
    // Ends the script with a warning only; failed_ stays false and the program keeps running.
    log().warn("bot: {}", why);
    rubyStage_ = RubyStage::Done;
    stage_ = Stage::Done;
  };
  switch (rubyStage_) {
    case RubyStage::OpenStore:
      if (gui.tapControl("CrossRoadsSceneHolder/CrossRoads/TownCanvas/CoinsAndRubysDashboard/Rubies/getMoreDiamondsButton")) {
        log().info("bot: pressed the ruby counter's button ({} rubies)", rubies);
        next(RubyStage::WaitStore);
      }
      break;
    case RubyStage::WaitStore:
      // The window being visible is not enough: the loading screen must be gone and the purchaser
      // initialised before a card is pressed.
      if (state == screens::PurchaserVisibality::visibal && !screens::LoadingUIManager::isShowIAPLoadingScreen(device()) &&
          purchaser->IsInitialized()) {
        log().info("bot: the ruby store is open");
        if (script.action == "ruby-store") {
          next(RubyStage::Done, 0);
          stage_ = Stage::Done;
        } else {
          next(RubyStage::Buy);
        }
      } else if (now - since_ > 20) {
        giveUp(purchaser->IsInitialized() ? "the ruby store did not open" : "the store is not set up");
      }
      break;
    case RubyStage::Buy:
      // The card's path is built from the pack's ruby count, not its id: 100 rubies gives
      // "diamond100PackageCard".
      if (gui.tapControl(window + "Packs/diamond" + std::to_string(pack->rubies) + "PackageCard/buyButton")) {
        rubiesBefore_ = rubies;
        log().info("bot: pressed buy on the {} card", pack->id);
        next(RubyStage::WaitCredit);
      } else if (now - since_ > 10) {
        giveUp("the " + std::string(pack->id) + " card has no button to press");
      }
      break;
    case RubyStage::WaitCredit:
      // Tested before the failure cases, so a credit that arrives as the purchase flags drop still
      // counts. With 40 rubies before and a pack of 100, it is met at 140 or more.
      if (rubies >= rubiesBefore_ + pack->rubies) {
        log().info("bot: {} rubies credited; the player has {}", rubies - rubiesBefore_, rubies);
        // Both flags may still be down just after the tap, so idle counts as failure only after
        // two seconds.
        next(RubyStage::Close);
      } else if (!purchaser->iAmMakingAPurchase && !purchaser->validatingReceipt && now - since_ > 2) {
        giveUp("the purchase of " + std::string(pack->id) + " was not credited");
      } else if (now - since_ > 30) {
        giveUp("no credit within 30 s");
      }
      break;
    case RubyStage::Close:
      // The loading screen is checked first, so no exit tap is sent while it shows.
      if (!screens::LoadingUIManager::isShowIAPLoadingScreen(device()) && gui.tapControl(window + "exitButton")) {
        log().info("bot: pressed the ruby store's exit");
        next(RubyStage::WaitClosed);
      }
      break;
    case RubyStage::WaitClosed:
      if (state == screens::PurchaserVisibality::NotVisibal) {
        log().info("bot: the ruby store is closed");
        next(RubyStage::Done, 0);
        stage_ = Stage::Done;
      }
      break;
    case RubyStage::Done:
      break;
  }
}

}  // namespace app
