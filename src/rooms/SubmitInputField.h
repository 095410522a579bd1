#pragma once
// The chat's input field hook, beside the field's InputField on the chat window: when the
// keyboard closes with done (Return on a desktop), it raises onKeyboardDone and sends the typed
// line through the town's chat, as the send button does. A keyboard closed with cancel sends
// nothing.
#include "engine/core/Component.h"
#include "engine/render/Signal.h"

namespace rooms {

class zelvanNetworkManager;

class SubmitInputField : public engine::Component {
  ENGINE_COMPONENT(SubmitInputField)
 public:
  engine::Ref<zelvanNetworkManager> networkManagerComponent;
  engine::Signal<> m_keyboardDone;
  engine::Signal<>& onKeyboardDone() { return m_keyboardDone; }

  void awake() override;
  void start() override;

 private:
  void keyboardDone();
};

}  // namespace rooms
