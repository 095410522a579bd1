/*
 * Takes the player's chosen name from the input field to the game server and acts on the answer.
 * The button handler checks the name locally, then requestCheckAndAssignUsername locks the field
 * and sends the claim through the driver's socket client. responseCheckAndAssignUsername reads the
 * reply as a number: 1 stores the name and restarts the life cycle, 0 offers a variant of a taken
 * name, and other replies end in a message. The field's text is the only record of the claimed
 * name between request and reply, so it must stay locked until the answer is handled.
 */
#include "account/UsernameGuiScript.h"

#include <charconv>
#include <random>

#include <spdlog/spdlog.h>

#include "account/UserInformationManager.h"
#include "account/magicMashroom.h"
#include "engine/base/Utf8.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/gui/InputField.h"
#include "engine/gui/Text.h"
#include "protocol/account/ServerReply.h"
#include "protocol/account/ServerRequestMessage.h"
#include "protocol/account/UsernameRules.h"
#include "screens/ClickSound.h"
#include "screens/LoadingUIManager.h"
#include "screens/UiBuilder.h"
#include "strings/zelvan_strings.h"

namespace account {

namespace {
// An unset reference is skipped, and the engine is called only when the object's own flag really
// changes.
void setActive(const engine::Ref<engine::GameObject>& object, bool active) {
  if (engine::GameObject* go = object.get(); go && go->activeSelf() != active) go->setActive(active);
}
}  // namespace

UsernameGuiScript* UsernameGuiScript::instance(engine::Device& device) {
  return engine::Instance<UsernameGuiScript>::get(device);
}

void UsernameGuiScript::awake() {
  // A copy that fails the claim leaves before touching the panels, so it cannot hide a screen the
  // first one has opened.
  if (!engine::Instance<UsernameGuiScript>::claim(this)) return;
  setActive(usernameGui_ROOT, false);
  setActive(network_GUI_ROOT, false);
}

void UsernameGuiScript::start() {
  const strings::zelvan_strings& s = strings::zelvan_strings::of(device());
  screens::UiBuilder::setText(signUpTittle, s.signUp);
  screens::UiBuilder::setText(username, s.username);
  screens::UiBuilder::setText(usernameInputFeildTip, s.inputUsernameHere);
  screens::UiBuilder::setText(usernameTip, s.usernameTipBottom);
  screens::UiBuilder::setText(buttonText, s.enter);
}

void UsernameGuiScript::showUsernameScreen(const std::string& playerUsernameUsedInGS) {
  setActive(usernameGui_ROOT, true);
  setActive(network_GUI_ROOT, false);
  if (engine::InputField* field = usernameInputFeild.get()) field->setText(playerUsernameUsedInGS);
}

bool UsernameGuiScript::usernameScreenShown() const {
  const engine::GameObject* root = usernameGui_ROOT.get();
  // Asks for the state in the hierarchy, not the object's own flag: a root that is switched on
  // under a hidden parent counts as not shown.
  return root && root->activeInHierarchy();
}

void UsernameGuiScript::showNetworkGuiCanvas() { setActive(network_GUI_ROOT, true); }

void UsernameGuiScript::hideAllGuiCanvasesInLandingScene() { setActive(network_GUI_ROOT, false); }

void UsernameGuiScript::newUserGUIButtonEvent() {
  screens::ClickSound::play(device());
  engine::InputField* field = usernameInputFeild.get();
  if (!field || field->text().empty()) return;
  // The server's rule, checked here first: the player hears what is wrong and nothing is sent.
  if (!refuseUnacceptable(field->text())) return;
  UserInformationManager* driver = UserInformationManager::instance(device());
  // Checked before the claim, because requestCheckAndAssignUsername locks the field and only a
  // reply unlocks it. Without a live socket the field stays editable and the player sees the error
  // text.
  if (driver && driver->asyncClient && driver->asyncClient->socketConnected()) {
    requestCheckAndAssignUsername(field->text());
    screens::LoadingUIManager::showIAPLoadingScreen(device());
  } else {
    screens::LoadingUIManager::hideIAPLoadingScreen(device());
    screens::UiBuilder::setText(feedbackMessage, strings::zelvan_strings::of(device()).errorString);
  }
}

// True means the name may be sent. The shape is tested first, so a malformed name gets the rules
// text and only a well-formed but reserved one is called unavailable.
bool UsernameGuiScript::refuseUnacceptable(const std::string& name) {
  const strings::zelvan_strings& s = strings::zelvan_strings::of(device());
  if (!account::hasUsernameShape(name)) {
    screens::UiBuilder::setText(feedbackMessage, s.usernameRules);
    return false;
  }
  if (account::isReservedUsername(name)) {
    screens::UiBuilder::setText(feedbackMessage, s.usernameUnavailable);
    return false;
  }
  return true;
}

void UsernameGuiScript::requestCheckAndAssignUsername(const std::string& name) {
  UserInformationManager* driver = UserInformationManager::instance(device());
  if (!driver || !driver->asyncClient) return;
  ServerRequestMessage claim{ServerRequestMessage::kCreateUser, name};
  // The reply handler reads the name back from this field, so an edit while the claim is under way
  // would store a name the server never granted. Each outcome in responseCheckAndAssignUsername
  // unlocks it again.
  if (engine::InputField* field = usernameInputFeild.get()) field->readOnly = true;
  log().info("Claiming the username '{}'", name);
  driver->asyncClient->sendData(claim.toJson(), Request::createUser);
}

// Common end of a claim without a usable answer: unlocks the field and hides the loading screen so
// that the player can act again, and on request drops the connection.
void UsernameGuiScript::failed(bool closeConnection) {
  if (engine::InputField* field = usernameInputFeild.get()) field->readOnly = false;
  screens::LoadingUIManager::hideIAPLoadingScreen(device());
  screens::UiBuilder::setText(feedbackMessage, strings::zelvan_strings::of(device()).errorString);
  UserInformationManager* driver = UserInformationManager::instance(device());
  if (closeConnection && driver && driver->asyncClient) driver->asyncClient->closeConnection("the username claim failed");
}

void UsernameGuiScript::responseCheckAndAssignUsername(const std::string& respone) {
  engine::InputField* field = usernameInputFeild.get();
  if (respone.empty()) {
    log().warn("The username claim got no usable reply");
    failed(true);
    return;
  }
  int code = 0;
  const auto [end, ec] = std::from_chars(respone.data(), respone.data() + respone.size(), code);
  // The whole reply must be a number: "1" passes, while "1x" parses as 1 but stops before the x
  // and is refused here.
  if (ec != std::errc() || end != respone.data() + respone.size()) {
    // Not a number: shown and handled like an unexpected one.
    log().warn("The username claim got a reply that is not a number");
    failed(true);
    return;
  }
  const std::string name = field ? field->text() : std::string();
  if (code == 1) {
    UserInformationManager* driver = UserInformationManager::instance(device());
    log().info("The username '{}' is now the player's", name);
    if (driver) {
      // The record is empty after a ban was found at login, so one is created before the name is
      // written into it.
      if (!driver->userInformation) driver->userInformation.emplace();
      driver->userInformation->userName = name;
      // The name goes into the record and the stored setting before the restart below, so the new
      // life cycle finds it in both. The loading screen is not hidden on this path.
      device().settings().setString("UserName", magicMashroom::Encrypt(name, driver->usernameKey()));
      device().settings().save();
    }
    screens::UiBuilder::setText(feedbackMessage, "");
    if (field) field->readOnly = false;
    setActive(usernameGui_ROOT, false);
    if (driver) driver->restartGameLifeCycle();
    return;
  }
  if (code == 0) {
    if (field) field->readOnly = false;
    screens::LoadingUIManager::hideIAPLoadingScreen(device());
    screens::UiBuilder::setText(feedbackMessage, strings::zelvan_strings::of(device()).usernameUnavailable);
    // A short taken name gets a random number from 1 to 98 as the next suggestion, such as "nadia"
    // to "nadia57". Another refusal appends again, "nadia57" to "nadia5731", until the text is
    // longer than kSuggestionMaxLength and is left as typed.
    if (field && engine::utf8::length(name) <= kSuggestionMaxLength) {
      static thread_local std::mt19937 random{std::random_device{}()};
      field->setText(name + std::to_string(std::uniform_int_distribution<int>(1, 98)(random)));
    }
    return;
  }
  // Compared as text, and reached only by numeric replies other than 0 and 1. It must stay ahead
  // of the general failure below, which would close the connection.
  if (respone == reply::kInvalidName) {
    // Not a name the server takes: say why, and keep the connection for the next try.
    log().info("The username claim was refused: not an acceptable name");
    if (field) field->readOnly = false;
    screens::LoadingUIManager::hideIAPLoadingScreen(device());
    screens::UiBuilder::setText(feedbackMessage, strings::zelvan_strings::of(device()).usernameRules);
    return;
  }
  log().warn("The username claim was answered {}", code);
  failed(true);
}

}  // namespace account
