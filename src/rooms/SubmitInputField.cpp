/*
 * Ties the closing of the chat field's keyboard to the chat that sits on the room manager's
 * object.
 */
#include "rooms/SubmitInputField.h"

#include <spdlog/spdlog.h>

#include "engine/core/GameObject.h"
#include "engine/gui/InputField.h"
#include "rooms/ChatManager.h"
#include "rooms/zelvanNetworkManager.h"

namespace rooms {

void SubmitInputField::awake() {
  if (auto* field = getComponent<engine::InputField>()) {
    // The listener holds a Ref instead of a bare pointer, so a signal raised after this component
    // is gone does nothing.
    const engine::Ref<SubmitInputField> self(this);
    field->onKeyboardDone.addListener([self] {
      if (SubmitInputField* s = self.get()) s->keyboardDone();
    });
  }
}

void SubmitInputField::start() {
  // The town's room manager on "Main Camera", and the chat beside it.
  networkManagerComponent = zelvanNetworkManager::instance(device());
}

void SubmitInputField::keyboardDone() {
  // Own listeners run before the line is sent; if one throws, the line is not sent and the error
  // is logged.
  try {
    m_keyboardDone.invoke();
    if (zelvanNetworkManager* manager = networkManagerComponent.get())
      if (auto* chat = manager->getComponent<ChatManager>()) chat->sendMessegeGuiEvent();
  } catch (const std::exception& e) {
    log().error("chat input: {}", e.what());
  }
}

}  // namespace rooms
