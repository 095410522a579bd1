#pragma once
// The landing menu's platform sign-in button: it reads "logout" while signed in and "login"
// otherwise. Pressed while signed in it asks for confirmation (the sign-out pop-up); otherwise it
// starts a sign-in.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Button;
class GameObject;
class Text;
}  // namespace engine

namespace account {

class GooglePlayGameServicePanelManager : public engine::Component {
  ENGINE_COMPONENT(GooglePlayGameServicePanelManager)
 public:
  engine::Ref<engine::GameObject> googlePlayGameServicePanel;
  engine::Ref<engine::Button> googleLoginButton;
  engine::Ref<engine::Text> googleLoginButtonText;

  void awake() override;
  void fixedUpdate() override;
  void googleLoginButtonGuiEvent();
};

}  // namespace account
