/*
 * Builds interface elements from a few shared steps. node() creates a child and place() writes its
 * rectangle; panel() and text() add one component to such a node, and button() and inputField()
 * are put together from those two. The textures are computed pixel by pixel: the spinner and the
 * dot once and then shared, a card anew on each call.
 */
#include "screens/UiBuilder.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Device.h"
#include "engine/core/World.h"
#include "engine/gui/Button.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/Image.h"
#include "engine/gui/InputField.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"
#include "screens/CanvasFade.h"

namespace screens {

using engine::Color;
using engine::GameObject;
using engine::Vec2;

// The anchors span the parent and the size adds nothing to that span, so the element follows the
// parent's size.
Layout UiBuilder::fill() { return Layout{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}; }

Layout UiBuilder::centered(Vec2 position, Vec2 size) { return Layout{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size}; }

// The anchors stretch across the parent's width, so the horizontal size is a correction to it: a
// margin of 40 in a parent 620 wide gives 620 - 80 = 540. With the pivot on the top edge, y places
// the element's top.
Layout UiBuilder::top(float y, float height, float sideMargin) {
  return Layout{{0, 1}, {1, 1}, {0.5f, 1}, {0, y}, {-2 * sideMargin, height}};
}

Layout UiBuilder::at(Vec2 anchor, Vec2 position, Vec2 size) { return Layout{anchor, anchor, anchor, position, size}; }

Layout UiBuilder::bottom(float x, Vec2 size) { return at({0.5f, 0}, {x, 36}, size); }

// The root is switched off before it gets its components and is returned that way; the caller
// fills it and then activates it.
GameObject* UiBuilder::inactiveCanvas(engine::Device& device, const std::string& name, int sortOrder) {
  GameObject* root = device.world().createObject(name);
  root->setActive(false);
  root->addComponent<engine::RectTransform>();
  root->addComponent<engine::Canvas>()->sortOrder = sortOrder;
  return root;
}

// An existing rectangle is reused, so this can also be called again to move an element that is
// already built.
engine::RectTransform* UiBuilder::place(GameObject* object, const Layout& l) {
  auto* rt = object->getComponent<engine::RectTransform>();
  if (!rt) rt = object->addComponent<engine::RectTransform>();
  rt->anchorMin = l.anchorMin;
  rt->anchorMax = l.anchorMax;
  rt->pivot = l.pivot;
  rt->anchoredPosition = l.position;
  rt->sizeDelta = l.size;
  return rt;
}

GameObject* UiBuilder::node(GameObject* parent, const std::string& name, const Layout& layout) {
  GameObject* go = parent->world().createObject(name, parent);
  place(go, layout);
  return go;
}

engine::Image* UiBuilder::panel(GameObject* parent, const std::string& name, const Layout& layout, Color color,
                                std::shared_ptr<engine::Texture> sprite) {
  auto* image = node(parent, name, layout)->addComponent<engine::Image>();
  image->color = color;
  image->sprite = std::move(sprite);
  return image;
}

engine::Text* UiBuilder::text(GameObject* parent, const std::string& name, const std::string& value,
                              const Layout& layout, float fontSize, bool bold, engine::TextAnchor alignment,
                              Color color) {
  auto* t = node(parent, name, layout)->addComponent<engine::Text>();
  t->text = value;
  t->fontSize = fontSize;
  t->bold = bold;
  t->alignment = alignment;
  t->color = color;
  return t;
}

engine::Button* UiBuilder::button(GameObject* parent, const std::string& name, const std::string& label,
                                  const Layout& layout, Color color, engine::Text** caption, float fontSize) {
  engine::Image* face = panel(parent, name, layout, color);
  GameObject* go = &face->gameObject();
  auto* b = go->addComponent<engine::Button>();
  // Dark text goes only with exactly the kButton colour; any other face, even a slightly different
  // orange, gets light text.
  const Color textColor = color == kButton ? kTextDark : kTextLight;
  engine::Text* t = text(go, "Text", label, fill(), fontSize, true, engine::TextAnchor::MiddleCenter, textColor);
  t->wrap = false;
  if (caption) *caption = t;
  return b;
}

engine::InputField* UiBuilder::inputField(GameObject* parent, const std::string& name, const Layout& layout,
                                          const std::string& placeholderText, int characterLimit,
                                          engine::Text** placeholder) {
  engine::Image* face = panel(parent, name, layout, kField);
  GameObject* go = &face->gameObject();
  auto* field = go->addComponent<engine::InputField>();
  field->characterLimit = characterLimit;
  Layout inner = fill();
  // Since the anchors stretch, -24 makes the text area 24 units narrower than the field, 12 on
  // each side around the centred pivot.
  inner.size = {-24, 0};
  engine::Text* shown = text(go, "Text", "", inner, 28, false, engine::TextAnchor::MiddleLeft, kTextDark);
  shown->wrap = false;
  engine::Text* hint = text(go, "Placeholder", placeholderText, inner, 24, false, engine::TextAnchor::MiddleCenter,
                            Color{0.45f, 0.48f, 0.55f, 1});
  hint->wrap = false;
  field->textComponent = shown;
  field->placeholder = hint;
  if (placeholder) *placeholder = hint;
  return field;
}

void UiBuilder::setText(const engine::Ref<engine::Text>& text, const std::string& value) {
  if (engine::Text* t = text.get()) t->text = value;
}

// Adds a new group on each call, so call it once per object. Alpha alone only makes the group
// transparent; input is switched off separately.
engine::CanvasGroup* UiBuilder::hiddenGroup(GameObject* object) {
  auto* g = object->addComponent<engine::CanvasGroup>();
  g->alpha = 0;
  CanvasFade::takeInput(*g, false);
  return g;
}

namespace {
// Blends all four channels, alpha included: t = 0 gives a and t = 1 gives b. t is not clamped, so
// callers keep it between 0 and 1.
Color mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
}  // namespace

// Drawn on the first call and kept by the static pointer; every caller gets the same texture, so a
// change to it would show everywhere.
std::shared_ptr<engine::Texture> UiBuilder::spinnerTexture() {
  static const std::shared_ptr<engine::Texture> made = [] {
    const int n = 96;
    // Starts as white with zero alpha, so the pixels skipped below stay transparent, and filtering
    // at the ring's edge mixes in no dark colour.
    engine::Bitmap b(n, n, Color{1, 1, 1, 0});
    // For n = 96 the centre is 47.5, the outer radius 46 and the inner 35: a ring 11 pixels thick
    // with a small clear border.
    const float c = (n - 1) / 2.0f, outer = n / 2.0f - 2, inner = outer - 11;
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const float dx = x - c, dy = y - c, r = std::sqrt(dx * dx + dy * dy);
        if (r > outer || r < inner) continue;
        // The ring fades along its turn and leaves a gap, so its turning shows.
        const float turn = (std::atan2(dy, dx) + 3.14159265f) / (2 * 3.14159265f);
        // The last 0.14 of the turn, about 50 degrees, stays empty.
        if (turn > 0.86f) continue;
        // Alpha climbs from 0.25 at the start of the turn to 1 at the gap; halfway, at 0.43, it is
        // 0.625.
        b.setPixel(x, y, Color{1, 1, 1, 0.25f + 0.75f * turn / 0.86f});
      }
    return std::make_shared<engine::Texture>(std::move(b), "spinner");
  }();
  return made;
}

std::shared_ptr<engine::Texture> UiBuilder::dotTexture() {
  static const std::shared_ptr<engine::Texture> made = [] {
    const int n = 32;
    engine::Bitmap b(n, n, Color{1, 1, 1, 0});
    const float c = (n - 1) / 2.0f;
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const float r = std::sqrt((x - c) * (x - c) + (y - c) * (y - c));
        // The edge softens over one pixel: alpha is 15 - r, clamped, so it is 1 up to radius 14,
        // 0.5 at 14.5 and 0 from 15 on.
        const float a = std::clamp(n / 2.0f - 1 - r, 0.0f, 1.0f);
        if (a > 0) b.setPixel(x, y, Color{1, 1, 1, a});
      }
    return std::make_shared<engine::Texture>(std::move(b), "dot");
  }();
  return made;
}

// Nothing is cached here: each call draws and returns a new texture, so keep the result instead of
// asking again every frame.
std::shared_ptr<engine::Texture> UiBuilder::cardTexture(Color topColor, Color bottomColor, const std::string& name) {
  const int w = 256, h = 160;
  engine::Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Dividing by h - 1 makes the last row exactly bottomColor, as row 0 is exactly topColor.
      Color c = mix(topColor, bottomColor, static_cast<float>(y) / (h - 1));
      // A soft light band across the card.
      const float band = std::abs((x + y * 1.4f) - w * 0.9f) / (w * 0.35f);
      // band is 0 on the line x + 1.4y = 230.4 and reaches 1 at 89.6 pixels to either side along
      // x. White is mixed in at 12% on the line and 6% halfway out. The line crosses row 0 near x
      // = 230 and row 100 near x = 90, hence the slant.
      if (band < 1) c = mix(c, Color{1, 1, 1, 1}, 0.12f * (1 - band));
      b.setPixel(x, y, c);
    }
  return std::make_shared<engine::Texture>(std::move(b), name);
}

}  // namespace screens
