#pragma once
// The username screen of the landing menu, and the switch of the landing menu's network panel
// (the room choices). The account driver opens the screen when no username is known, prefilled
// with a suggestion; the player types a name and confirms; the claim goes to the game server and,
// once the name is the player's, it is stored on the device and the life cycle restarts with it.
// One per device (a second copy destroys its own object).
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Device;
class GameObject;
class InputField;
class Text;
}  // namespace engine

namespace account {

class UsernameGuiScript : public engine::Component {
  ENGINE_COMPONENT(UsernameGuiScript)
 public:
  static constexpr size_t kSuggestionMaxLength = 10;  ///< a taken name this long or shorter gets a number

  // Scene references.
  engine::Ref<engine::Text> signUpTittle, username, usernameInputFeildTip, usernameTip, buttonText;
  engine::Ref<engine::InputField> usernameInputFeild;
  engine::Ref<engine::Text> feedbackMessage;
  engine::Ref<engine::GameObject> network_GUI_ROOT;
  engine::Ref<engine::GameObject> usernameGui_ROOT;

  static UsernameGuiScript* instance(engine::Device& device);

  void awake() override;
  void start() override;

  void showUsernameScreen(const std::string& playerUsernameUsedInGS);
  void showNetworkGuiCanvas();
  void hideAllGuiCanvasesInLandingScene();
  bool usernameScreenShown() const;

  void newUserGUIButtonEvent();
  void requestCheckAndAssignUsername(const std::string& name);
  void responseCheckAndAssignUsername(const std::string& respone);

 private:
  void failed(bool closeConnection);
  // False, with the reason in the feedback line, for a name the server would refuse.
  bool refuseUnacceptable(const std::string& name);
};

}  // namespace account
