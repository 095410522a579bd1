#pragma once
// Small makers for retained UI built in code: an element's rectangle, panels, texts, buttons and
// input fields, with the look our screens share. Every maker adds the object under `parent`.
//
//   auto* card = UiBuilder::panel(root, "Card", UiBuilder::centered({0, 0}, {620, 400}), UiBuilder::kCard);
//   UiBuilder::text(card, "Title", strings.signUp, UiBuilder::top(-20, 60), 34, true);
//   auto* ok = UiBuilder::button(card, "Enter", strings.enter, UiBuilder::bottom(0, {240, 64}));
#include <functional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/render/TextAnchor.h"
#include "engine/render/Texture.h"

namespace engine {
class Button;
class Device;
class CanvasGroup;
class Image;
class InputField;
class RectTransform;
class Text;
}  // namespace engine

namespace screens {

// Where an element sits in its parent (see engine::RectTransform).
struct Layout {
  engine::Vec2 anchorMin{0.5f, 0.5f};
  engine::Vec2 anchorMax{0.5f, 0.5f};
  engine::Vec2 pivot{0.5f, 0.5f};
  engine::Vec2 position{0, 0};  ///< canvas units from the anchor
  engine::Vec2 size{100, 100};  ///< canvas units (added to the anchor box's size)
};

class UiBuilder {
 public:
  // Colours of our screens.
  static constexpr engine::Color kBackdrop{0.0f, 0.0f, 0.0f, 0.62f};
  static constexpr engine::Color kCard{0.11f, 0.14f, 0.21f, 0.97f};
  static constexpr engine::Color kCardEdge{0.96f, 0.62f, 0.12f, 1};
  static constexpr engine::Color kButton{0.96f, 0.62f, 0.12f, 1};
  static constexpr engine::Color kButtonQuiet{0.28f, 0.33f, 0.45f, 1};
  static constexpr engine::Color kField{0.93f, 0.94f, 0.97f, 1};
  static constexpr engine::Color kTextLight{0.97f, 0.97f, 0.98f, 1};
  static constexpr engine::Color kTextDark{0.08f, 0.09f, 0.12f, 1};
  static constexpr engine::Color kTextMuted{0.72f, 0.76f, 0.84f, 1};
  static constexpr engine::Color kTextError{1.0f, 0.45f, 0.40f, 1};

  // Layouts.
  static Layout fill();                                          ///< the whole parent
  static Layout centered(engine::Vec2 position, engine::Vec2 size);
  static Layout top(float y, float height, float sideMargin = 40);  ///< a band below the top edge (y < 0 goes down)
  // Pinned to one point of the parent, which is also its own pivot (a top anchor hangs it
  // below `position`, a bottom anchor stands it on it).
  static Layout at(engine::Vec2 anchor, engine::Vec2 position, engine::Vec2 size);
  // Standing on the parent's bottom edge, 36 units up, `x` from its middle (a card's buttons).
  static Layout bottom(float x, engine::Vec2 size = {300, 70});

  // An inactive root canvas of the device's world, drawn in `sortOrder` (higher on top).
  static engine::GameObject* inactiveCanvas(engine::Device& device, const std::string& name, int sortOrder);

  // An empty element.
  static engine::GameObject* node(engine::GameObject* parent, const std::string& name, const Layout& layout);
  static engine::RectTransform* place(engine::GameObject* object, const Layout& layout);
  // A flat-coloured (or pictured) rectangle.
  static engine::Image* panel(engine::GameObject* parent, const std::string& name, const Layout& layout,
                              engine::Color color, std::shared_ptr<engine::Texture> sprite = nullptr);
  static engine::Text* text(engine::GameObject* parent, const std::string& name, const std::string& value,
                            const Layout& layout, float fontSize, bool bold = false,
                            engine::TextAnchor alignment = engine::TextAnchor::MiddleCenter,
                            engine::Color color = kTextLight);
  // A button with a centred caption; `caption` receives its Text.
  static engine::Button* button(engine::GameObject* parent, const std::string& name, const std::string& label,
                                const Layout& layout, engine::Color color = kButton, engine::Text** caption = nullptr,
                                float fontSize = 26);
  // A text input with a placeholder; `placeholder` receives the placeholder's Text.
  static engine::InputField* inputField(engine::GameObject* parent, const std::string& name, const Layout& layout,
                                        const std::string& placeholderText, int characterLimit,
                                        engine::Text** placeholder = nullptr);
  // A group that starts hidden (transparent, no touches), for a pop-up or a fading panel.
  static engine::CanvasGroup* hiddenGroup(engine::GameObject* object);
  // Writes a text of a screen, if its object is still there (a gone one reads null).
  static void setText(const engine::Ref<engine::Text>& text, const std::string& value);

  // Pictures made in code (no picture files ship with the game yet).
  static std::shared_ptr<engine::Texture> spinnerTexture();  ///< a ring with a gap, white
  static std::shared_ptr<engine::Texture> dotTexture();      ///< a filled circle, white
  // A card picture: a vertical gradient between two colours with a soft diagonal stripe.
  static std::shared_ptr<engine::Texture> cardTexture(engine::Color topColor, engine::Color bottomColor,
                                                      const std::string& name);
};

}  // namespace screens
