#pragma once
// A text input. A click on it opens the keyboard (on a desktop: typing goes into the focused
// field); typed text is added up to characterLimit characters (0 = no limit) unless it is
// read-only. The keyboard closes with done (Return: onEndEdit, then onKeyboardDone), with cancel
// (Escape: the text goes back to what it was when the keyboard opened, onKeyboardCancel), or by
// a touch elsewhere (onEndEdit). keyboardStatus() tells how the field's last keyboard closed.
#include <functional>
#include <string>

#include "engine/core/Object.h"
#include "engine/gui/EventSystem.h"
#include "engine/render/Signal.h"

namespace engine {

class Text;
class Graphic;

class InputField : public Component, public IPointerClickHandler {
  ENGINE_COMPONENT(InputField)
 public:
  enum class KeyboardStatus { None, Visible, Done, Canceled, LostFocus };

  bool readOnly = false;
  int characterLimit = 0;
  Ref<Text> textComponent;   ///< shows the text
  Ref<Graphic> placeholder;  ///< shown while the text is empty
  // How the text is shown (the text itself stays as typed); empty shows it as it is. The game
  // sets the Arabic shaping here, which lives above the engine.
  std::function<std::string(const std::string&)> displayForm;
  Signal<const std::string&> onValueChanged, onEndEdit;
  Signal<> onKeyboardDone, onKeyboardCancel;

  const std::string& text() const { return text_; }
  // Sets the text (cut to the character limit); raises onValueChanged when it changes.
  void setText(const std::string& text);
  bool isFocused() const { return focused_; }
  KeyboardStatus keyboardStatus() const { return status_; }
  void activate();    ///< opens the keyboard, as a click does
  void deactivate();  ///< closes it as lost focus

  void onPointerClick(const PointerEventData& e) override;
  void update() override;
  void lateUpdate() override;
  // Settings: "text", "readOnly", "characterLimit".
  void configure(const nlohmann::json& settings) override;

 private:
  void close(KeyboardStatus status);
  std::string text_;
  std::string textAtOpen_;
  bool focused_ = false;
  bool openedThisFrame_ = false;
  KeyboardStatus status_ = KeyboardStatus::None;
};

}  // namespace engine
