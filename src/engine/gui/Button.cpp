/*
 * Turns pointer events into clicks and picks the tint from the pressed and interactable states.
 * Whether a click counts is decided when it arrives, from the button and the canvas groups above
 * it.
 */
#include "engine/gui/Button.h"

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/Graphic.h"
#include "engine/gui/Text.h"

namespace engine {

bool groupsAllowInteraction(const GameObject& object) {
  // One enabled group that is not interactable, on the object or any ancestor, blocks it; disabled
  // groups are ignored.
  for (const GameObject* go = &object; go; go = go->parent())
    for (CanvasGroup* g : go->getComponents<CanvasGroup>())
      if (g->enabled() && !g->interactable) return false;
  return true;
}

bool Button::isInteractable() const { return interactable && isActiveAndEnabled() && groupsAllowInteraction(gameObject()); }

std::string Button::label() const {
  if (Text* t = gameObject().getComponentInChildren<Text>()) return t->text;
  return gameObject().name();
}

Color Button::tint() const {
  // Comes first, so a button disabled while held down shows as disabled.
  if (!isInteractable()) return disabledColor;
  return pressed_ ? pressedColor : normalColor;
}

void Button::onPointerDown(const PointerEventData&) { pressed_ = true; }
void Button::onPointerUp(const PointerEventData&) { pressed_ = false; }

void Button::onPointerClick(const PointerEventData&) {
  if (isInteractable()) onClick.invoke();
}

void Button::configure(const nlohmann::json& s) { interactable = s.value("interactable", interactable); }

}  // namespace engine
