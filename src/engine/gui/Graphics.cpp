// Images and texts of the retained UI.
#include <nlohmann/json.hpp>

#include "engine/core/ContentFields.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/gui/Image.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"
#include "engine/gui/UiPainter.h"
#include "engine/render/ContentValues.h"

namespace engine {

RectTransform* Graphic::rectTransform() const { return getComponent<RectTransform>(); }

void Graphic::configure(const nlohmann::json& s) {
  if (s.contains("color")) color = colorFromJson(s["color"]);
  raycastTarget = s.value("raycastTarget", raycastTarget);
}

// A Filled image shows only part of its sprite. The rectangle and the texture coordinates are cut
// by the same fraction, so the sprite is cropped and not squeezed.
void Image::draw(UiPainter& painter, const Rect& r, float alpha, float) const {
  Color tint = color;
  tint.a *= alpha;
  Rect shown = r;
  Vec2 uv0{0, 0}, uv1{1, 1};
  if (type == Type::Filled) {
    const float f = clamp01(fillAmount);
    // An empty fill stops here, before the painter would be handed a rectangle of zero size.
    if (f <= 0) return;
    if (fillMethod == FillMethod::Horizontal) {
      shown.width = r.width * f;
      // With fillAmount 0.25 on an image 200 pixels wide, origin 1 keeps the right 50 pixels: x
      // moves by 150 and the texture starts at 0.75. Any other origin keeps the left 50 and ends
      // the texture at 0.25.
      if (fillOrigin == 1) shown.x = r.xMax() - shown.width, uv0.x = 1 - f;
      else uv1.x = f;
    } else {
      // Screen rows grow downwards: filling from the bottom keeps the lower part.
      shown.height = r.height * f;
      // Origin 1 keeps the upper part; any other value keeps the lower part.
      if (fillOrigin == 1) uv1.y = f;
      else shown.y = r.yMax() - shown.height, uv0.y = 1 - f;
    }
  }
  painter.image(shown, sprite.get(), tint, uv0, uv1, -transform().localEulerAngles().z);
}

void Image::configure(const nlohmann::json& s) {
  Graphic::configure(s);
  if (s.contains("sprite")) sprite = textureFromContent(device(), s["sprite"].get<std::string>());
  if (s.value("filled", false)) type = Type::Filled;
  // The current values serve as defaults here and below, so a key missing from the settings leaves
  // its field unchanged.
  fillMethod = static_cast<FillMethod>(choiceFromJson(s, "fillMethod", {"horizontal", "vertical"}, static_cast<int>(fillMethod)));
  fillOrigin = s.value("fillOrigin", fillOrigin);
  fillAmount = s.value("fillAmount", fillAmount);
}

void Text::draw(UiPainter& painter, const Rect& r, float alpha, float scale) const {
  TextStyle style;
  // fontSize is in canvas units: 20 at a scale of 1.5 gives 30 pixels.
  style.size = fontSize * scale;
  style.bold = bold;
  style.color = color;
  style.color.a *= alpha;
  style.anchor = alignment;
  style.wrap = wrap;
  if (clip) painter.pushClip(r);
  painter.text(r, text, style);
  if (clip) painter.popClip();
}

void Text::configure(const nlohmann::json& s) {
  Graphic::configure(s);
  static const ContentFields<Text> fields{{"text", &Text::text},
                                         {"fontSize", &Text::fontSize},
                                         {"bold", &Text::bold},
                                         {"wrap", &Text::wrap},
                                         {"clip", &Text::clip}};
  fields.read(s, *this);
  alignment = textAnchorFromJson(s, "alignment", alignment);
}

}  // namespace engine
