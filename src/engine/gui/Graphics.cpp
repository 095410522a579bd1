// Images and texts of the retained UI.
#include <nlohmann/json.hpp>

#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/gui/Image.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"
#include "engine/gui/UiPainter.h"
#include "engine/render/Material.h"

namespace engine {

RectTransform* Graphic::rectTransform() const { return getComponent<RectTransform>(); }

void Graphic::configure(const nlohmann::json& s) {
  if (s.contains("color")) color = colorFromJson(s["color"], color);
  raycastTarget = s.value("raycastTarget", raycastTarget);
}

void Image::draw(UiPainter& painter, const Rect& r, float alpha) const {
  Color tint = color;
  tint.a *= alpha;
  Rect shown = r;
  Vec2 uv0{0, 0}, uv1{1, 1};
  if (type == Type::Filled) {
    const float f = clamp01(fillAmount);
    if (f <= 0) return;
    if (fillMethod == FillMethod::Horizontal) {
      shown.width = r.width * f;
      if (fillOrigin == 1) shown.x = r.xMax() - shown.width, uv0.x = 1 - f;
      else uv1.x = f;
    } else {
      // Screen rows grow downwards: filling from the bottom keeps the lower part.
      shown.height = r.height * f;
      if (fillOrigin == 1) uv1.y = f;
      else shown.y = r.yMax() - shown.height, uv0.y = 1 - f;
    }
  }
  painter.image(shown, sprite.get(), tint, uv0, uv1, -transform().localEulerAngles().z);
}

void Image::configure(const nlohmann::json& s) {
  Graphic::configure(s);
  if (s.contains("sprite"))
    if (auto file = device().resources().contentFile(s["sprite"].get<std::string>())) sprite = Texture::fromFile(*file);
  if (s.value("filled", false)) type = Type::Filled;
  if (s.value("fillMethod", std::string()) == "vertical") fillMethod = FillMethod::Vertical;
  fillOrigin = s.value("fillOrigin", fillOrigin);
  fillAmount = s.value("fillAmount", fillAmount);
}

void Text::draw(UiPainter& painter, const Rect& r, float alpha) const {
  TextStyle style;
  const RectTransform* rt = rectTransform();
  style.size = fontSize * (rt ? rt->scaleFactor() : 1.0f);
  style.bold = bold;
  style.color = color;
  style.color.a *= alpha;
  style.anchor = alignment;
  style.wrap = wrap;
  painter.text(r, text, style);
}

void Text::configure(const nlohmann::json& s) {
  Graphic::configure(s);
  text = s.value("text", text);
  fontSize = s.value("fontSize", fontSize);
  bold = s.value("bold", bold);
  wrap = s.value("wrap", wrap);
  alignment = textAnchorFromName(s.value("alignment", std::string()).c_str(), alignment);
}

}  // namespace engine
