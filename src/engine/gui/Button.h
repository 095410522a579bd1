#pragma once
// A button: a click on it (a touch that begins and ends on it) runs its click handlers while it
// and every canvas group above it are interactable. Handlers can be added and removed at any
// time. While held, the graphics on its object are tinted with pressedColor.
#include <string>

#include "engine/core/Object.h"
#include "engine/gui/EventSystem.h"
#include "engine/render/Signal.h"
#include "engine/render/Texture.h"

namespace engine {

class Button : public Component, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler {
  ENGINE_COMPONENT(Button)
 public:
  Signal<> onClick;
  bool interactable = true;
  Color normalColor{1, 1, 1, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  bool pressed() const { return pressed_; }
  // Whether a click would run the handlers now (own flag and every group above).
  bool isInteractable() const;
  // The text of the first Text at or below the button (what a player reads on it).
  std::string label() const;
  // The tint its graphics are drawn with now.
  Color tint() const;

  void onPointerDown(const PointerEventData& e) override;
  void onPointerUp(const PointerEventData& e) override;
  void onPointerClick(const PointerEventData& e) override;
  void configure(const nlohmann::json& settings) override;

 private:
  bool pressed_ = false;
};

// True when every canvas group at or above `object` is interactable.
bool groupsAllowInteraction(const GameObject& object);

}  // namespace engine
