#pragma once
// The immediate-mode GUI for onGUI code: each call draws one control now and answers its new
// value. Rectangles are screen pixels from the top left; inside a scroll view they are relative
// to the view's content. Controls are identified by their call order in the frame, so a pass
// should draw the same controls in the same order from frame to frame.
//
//   void onGUI() override {
//     GUI::setSkin(skin);
//     GUI::box({x, y, w, h}, title);
//     name = GUI::textField({x, y + 40, w, 30}, name, 20);
//     if (GUI::button({x, y + 80, w, 30}, "Join")) join();
//   }
//
// Outside a GUI pass every call does nothing and answers its input unchanged.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gui/Rect.h"
#include "engine/render/TextAnchor.h"
#include "engine/render/Texture.h"

namespace engine {

// How one kind of control looks. A fontSize of 0 takes the skin's.
struct GuiStyle {
  std::string name;
  int fontSize = 0;  ///< pixels
  bool bold = false;
  Color textColor{1, 1, 1, 1};
  Color background{0, 0, 0, 0};        ///< fully transparent: none
  Color hoverBackground{0, 0, 0, 0};   ///< while the pointer is over it (transparent: background)
  Color activeBackground{0, 0, 0, 0};  ///< while held (transparent: background)
  std::shared_ptr<Texture> backgroundTexture;
  TextAnchor alignment = TextAnchor::MiddleLeft;
  bool wordWrap = false;
  float padding = 4;  ///< pixels between the edge and the text
};

// A set of styles: one per control kind, and custom styles by name or index.
class GuiSkin {
 public:
  GuiSkin();
  int fontSize = 16;  ///< pixels, for styles that give none
  GuiStyle box, label, button, textField, toggle, horizontalSlider, horizontalSliderThumb;
  std::vector<GuiStyle> customStyles;
  const GuiStyle* findStyle(std::string_view name) const;
  float fontSizeOf(const GuiStyle& style) const { return static_cast<float>(style.fontSize > 0 ? style.fontSize : fontSize); }
};

class GUI {
 public:
  static GuiSkin& skin();  ///< the device's skin in use (a default one until set)
  static void setSkin(std::shared_ptr<GuiSkin> skin);
  static Color color();  ///< tint of what follows
  static void setColor(Color c);
  static bool enabled();  ///< disabled controls draw dimmed and do not react
  static void setEnabled(bool e);

  static void box(const Rect& r, std::string_view text = {}, const GuiStyle* style = nullptr);
  static void label(const Rect& r, std::string_view text, const GuiStyle* style = nullptr);
  static bool button(const Rect& r, std::string_view text, const GuiStyle* style = nullptr);
  static bool button(const Rect& r, const std::shared_ptr<Texture>& image, const GuiStyle* style = nullptr);
  // The text after this frame's typing, at most maxLength characters (negative: no limit).
  static std::string textField(const Rect& r, const std::string& text, int maxLength = -1, const GuiStyle* style = nullptr);
  static float horizontalSlider(const Rect& r, float value, float leftValue, float rightValue);
  static bool toggle(const Rect& r, bool value, std::string_view text, const GuiStyle* style = nullptr);
  static bool toggle(const Rect& r, bool value, const std::shared_ptr<Texture>& image, const GuiStyle* style = nullptr);
  static void drawTexture(const Rect& r, const std::shared_ptr<Texture>& image);
  // A scroll view without bars over `position`, showing `viewRect` (content coordinates) from
  // scrollPosition (clamped to the content); answers the position after this frame's mouse wheel.
  static Vec2 beginScrollView(const Rect& position, Vec2 scrollPosition, const Rect& viewRect);
  static void endScrollView();
};

}  // namespace engine
