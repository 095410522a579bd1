/*
 * Runs the editing of a text field. A click or activate() gives it focus, update() applies the
 * frame's keys and typed text through setText(), and close() ends focus, its status choosing which
 * signals fire. lateUpdate() then copies the outcome to the text component and placeholder.
 */
#include "engine/gui/InputField.h"

#include <nlohmann/json.hpp>
#include <SDL.h>

#include "engine/base/Utf8.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/gui/Button.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"
#include "engine/input/Input.h"
#include "engine/render/RenderSystem.h"

namespace engine {

namespace {
bool windowed(Device& d) {
  auto* r = d.subsystem<RenderSystem>();
  return r && r->hasWindow();
}
}  // namespace

void InputField::setText(const std::string& text) {
  std::string t = characterLimit > 0 ? utf8::truncate(text, static_cast<size_t>(characterLimit)) : text;
  // Unchanged text returns before the signal, so update() can call this each frame without raising
  // onValueChanged.
  if (t == text_) return;
  text_ = std::move(t);
  onValueChanged.invoke(text_);
}

void InputField::activate() {
  if (focused_) return;
  focused_ = true;
  openedThisFrame_ = true;
  textAtOpen_ = text_;
  status_ = KeyboardStatus::Visible;
  if (windowed(device())) SDL_StartTextInput();
}

void InputField::close(KeyboardStatus status) {
  if (!focused_) return;
  focused_ = false;
  status_ = status;
  if (windowed(device())) SDL_StopTextInput();
  // focused_ is already false here, so a handler that calls deactivate() returns at once instead
  // of closing twice.
  if (status == KeyboardStatus::Canceled) {
    setText(textAtOpen_);
    onKeyboardCancel.invoke();
    return;
  }
  onEndEdit.invoke(text_);
  if (status == KeyboardStatus::Done) onKeyboardDone.invoke();
}

void InputField::deactivate() { close(KeyboardStatus::LostFocus); }

void InputField::onPointerClick(const PointerEventData&) {
  if (isActiveAndEnabled() && groupsAllowInteraction(gameObject())) activate();
}

void InputField::update() {
  if (!focused_) return;
  Input& input = Input::of(device());
  // The flag lasts until lateUpdate(), so a touch beginning elsewhere in the opening frame can't
  // close the field.
  if (!openedThisFrame_) {
    // A touch that begins anywhere else closes the keyboard.
    const RectTransform* rt = getComponent<RectTransform>();
    for (const Touch& t : input.touches())
      if (t.phase == TouchPhase::Began && (!rt || !rt->screenRect().contains(t.position))) {
        close(KeyboardStatus::LostFocus);
        return;
      }
  }
  if (input.getKeyDown(Key::Escape)) {
    close(KeyboardStatus::Canceled);
    return;
  }
  if (!readOnly) {
    std::string typed;
    // Drops control characters such as tab; bytes of multi-byte UTF-8 characters are 0x80 or above
    // and pass.
    for (char c : input.textInput())
      if (static_cast<unsigned char>(c) >= 0x20 || (c & 0x80)) typed += c;
    std::string next = text_;
    // Works on code points, so a two-byte "é" goes whole. Backspace precedes typing: "abc" with
    // Backspace and "d" in one frame becomes "abd".
    if (input.getKeyDown(Key::Backspace) && !next.empty()) {
      std::u32string cps = utf8::decode(next);
      cps.pop_back();
      next = utf8::encode(cps);
    }
    next += typed;
    setText(next);
  }
  // Checked after the text is applied, so onEndEdit includes characters typed in this same frame.
  if (input.getKeyDown(Key::Return)) close(KeyboardStatus::Done);
}

void InputField::lateUpdate() {
  openedThisFrame_ = false;
  if (Text* t = textComponent.get()) t->text = displayForm ? displayForm(text_) : text_;
  if (Graphic* p = placeholder.get()) p->setEnabled(text_.empty() && !focused_);
}

void InputField::configure(const nlohmann::json& s) {
  readOnly = s.value("readOnly", readOnly);
  characterLimit = s.value("characterLimit", characterLimit);
  text_ = s.value("text", text_);
}

}  // namespace engine
