#include "app/ClientBot.h"

#include <stdexcept>

#include <spdlog/spdlog.h>

#include "account/UsernameGuiScript.h"
#include "engine/core/Device.h"
#include "engine/gui/GuiSystem.h"
#include "engine/gui/InputField.h"
#include "engine/input/Input.h"
#include "ui/popUpManager.h"
#include "ui/zelvan_strings.h"

namespace app {

ClientBot::Script ClientBot::parse(const std::string& text) {
  const auto colon = text.find(':');
  Script s{text.substr(0, colon), colon == std::string::npos ? std::string() : text.substr(colon + 1)};
  if (s.action == "claim" && !s.argument.empty()) return s;
  throw std::invalid_argument("unknown bot script '" + text + "' (known: claim:NAME)");
}

void ClientBot::update() {
  if (stage_ == Stage::Done) return;
  if (wait_ > 0) {
    --wait_;
    return;
  }
  engine::GuiSystem& gui = engine::GuiSystem::of(device());
  engine::Input& input = engine::Input::of(device());
  // The first-run tutorial covers the menu: skip it as a player would.
  if (ui::popUpManager* popUps = ui::popUpManager::instance(device()); popUps && popUps->tutorialViewVisible) {
    if (gui.tapControl("PopUpCanvas/tutorialView/Card/skipOrFinishButton")) wait_ = 3;
    return;
  }
  account::UsernameGuiScript* screen = account::UsernameGuiScript::instance(device());
  engine::InputField* field = screen ? screen->usernameInputFeild.get() : nullptr;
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
      if (!field->isFocused()) {
        stage_ = Stage::TapField;
      } else if (!field->text().empty()) {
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
      if (field->text() != script.argument) {
        log().warn("bot: the field reads '{}', not '{}'", field->text(), script.argument);
        stage_ = Stage::Done;
      } else if (gui.tapControl(ui::zelvan_strings::of(device()).enter)) {
        log().info("bot: pressed enter to claim {}", script.argument);
        stage_ = Stage::Done;
      }
      break;
    case Stage::Done:
      break;
  }
}

}  // namespace app
