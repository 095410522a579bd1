/*
 * Works out where UI elements lie, on demand and without caching. canvasRect() climbs through the
 * parents, each placed by rectIn() inside the one above, until a canvas or the bare screen
 * supplies the outermost rectangle. Layout stays in canvas units; the screen methods convert with
 * the canvas's scale factor. The settings of Canvas and CanvasGroup are read here too.
 */
#include "engine/gui/RectTransform.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/render/ContentValues.h"

namespace engine {

// Blends the width and height ratios in logarithms, so match 0.5 gives their geometric mean. For
// an 800 × 600 reference on a 1600 × 600 screen, match 0 gives 2, match 1 gives 1 and 0.5 about
// 1.41. Sizes of zero or less return 1, since the logarithm needs positive ratios.
float Canvas::scaleFactor() const {
  const auto& s = device().screen();
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || s.width <= 0 || s.height <= 0) return 1;
  const float m = clamp01(matchWidthOrHeight);
  const float lw = std::log(s.width / referenceResolution.x), lh = std::log(s.height / referenceResolution.y);
  return std::exp(lw + (lh - lw) * m);
}

Vec2 Canvas::size() const {
  const auto& s = device().screen();
  const float k = scaleFactor();
  return {s.width / k, s.height / k};
}

void Canvas::configure(const nlohmann::json& s) {
  referenceResolution = vec2FromJson(s, "referenceResolution", referenceResolution);
  matchWidthOrHeight = s.value("match", matchWidthOrHeight);
  sortOrder = s.value("sortOrder", sortOrder);
}

void CanvasGroup::configure(const nlohmann::json& s) {
  alpha = s.value("alpha", alpha);
  interactable = s.value("interactable", interactable);
  blocksRaycasts = s.value("blocksRaycasts", blocksRaycasts);
}

Canvas* RectTransform::canvas() const { return gameObject().getComponentInParent<Canvas>(); }

float RectTransform::scaleFactor() const {
  Canvas* c = canvas();
  return c ? c->scaleFactor() : 1.0f;
}

Rect RectTransform::parentCanvasRect() const {
  // Ancestors without a RectTransform are skipped. The canvas test comes first because a canvas
  // object's own anchors play no part in layout.
  for (GameObject* p = gameObject().parent(); p; p = p->parent()) {
    if (p->getComponent<Canvas>()) break;
    if (auto* rt = p->getComponent<RectTransform>()) return rt->canvasRect();
  }
  if (Canvas* c = canvas()) {
    const Vec2 s = c->size();
    return {0, 0, s.x, s.y};
  }
  const auto& s = device().screen();
  return {0, 0, static_cast<float>(s.width), static_cast<float>(s.height)};
}

Rect RectTransform::canvasRect() const {
  if (gameObject().getComponent<Canvas>()) {
    const Vec2 s = gameObject().getComponent<Canvas>()->size();
    return {0, 0, s.x, s.y};
  }
  return rectIn(parentCanvasRect());
}

// Example: parent (0, 0, 800, 600), both anchors (0.5, 0.5), pivot (0, 0.5), position (10, 0),
// sizeDelta (200, 80). The anchor box shrinks to (400, 300), the pivot lands at (410, 300) and the
// corner at (410, 260).
Rect RectTransform::rectIn(const Rect& parent) const {
  const Vec2 boxMin = parent.min() + anchorMin * parent.size();
  const Vec2 boxMax = parent.min() + anchorMax * parent.size();
  const Vec2 size = (boxMax - boxMin) + sizeDelta;
  const Vec2 pivotAt = boxMin + (boxMax - boxMin) * pivot + anchoredPosition;
  const Vec2 corner = pivotAt - size * pivot;
  return {corner.x, corner.y, size.x, size.y};
}

Vec2 RectTransform::size() const { return canvasRect().size(); }

Rect RectTransform::rect() const {
  const Vec2 s = size();
  return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

Rect RectTransform::screenRect() const {
  const Rect r = canvasRect();
  const float k = scaleFactor();
  return {r.x * k, r.y * k, r.width * k, r.height * k};
}

Vec2 RectTransform::screenPosition() const {
  const Rect r = screenRect();
  return r.min() + r.size() * pivot;
}

void RectTransform::setScreenPosition(Vec2 screen) {
  const float k = scaleFactor();
  // Moving anchoredPosition shifts the pivot one to one whatever the anchors, so adding the
  // remaining distance is enough. At scale 2, 50 pixels add 25 units.
  anchoredPosition += (screen - screenPosition()) / (k > 0 ? k : 1.0f);
}

void RectTransform::stretch() {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  sizeDelta = {0, 0};
  anchoredPosition = {0, 0};
}

void RectTransform::configure(const nlohmann::json& s) {
  // Applied first so that explicit keys override it: "stretch" with "size" [-20, -20] and a
  // centred pivot leaves a margin of 10 units on each side.
  if (s.value("stretch", false)) stretch();
  anchorMin = vec2FromJson(s, "anchorMin", anchorMin);
  anchorMax = vec2FromJson(s, "anchorMax", anchorMax);
  pivot = vec2FromJson(s, "pivot", pivot);
  anchoredPosition = vec2FromJson(s, "position", anchoredPosition);
  sizeDelta = vec2FromJson(s, "size", sizeDelta);
}

}  // namespace engine
