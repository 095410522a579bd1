#pragma once
// The rectangle of a UI element inside its parent's rectangle (the canvas for a top element):
//   anchorMin, anchorMax  corners of the anchor box as fractions of the parent (0..1, from the
//                         bottom left); equal anchors pin the element to one point
//   pivot                 the element's own reference point as fractions of its size
//   anchoredPosition      the pivot's offset from its place in the anchor box (canvas units)
//   sizeDelta             the size minus the anchor box's size (canvas units)
// So an element with both anchors at (0.5, 0.5) and sizeDelta (200, 80) is 200 × 80 units,
// centred at anchoredPosition from the parent's centre; anchors (0, 0)-(1, 1) with sizeDelta 0
// fill the parent. Canvas units become pixels through the canvas's scale factor. The object's
// rotation about z turns the drawing of its images (spinners); it does not change the layout.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/gui/Rect.h"

namespace engine {

class Canvas;

class RectTransform : public Component {
  ENGINE_COMPONENT(RectTransform)
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};
  Vec2 sizeDelta{100, 100};

  Canvas* canvas() const;        ///< the nearest canvas at or above this object
  float scaleFactor() const;     ///< of that canvas (1 without one)
  Vec2 size() const;             ///< canvas units
  Rect rect() const;             ///< local: relative to the pivot, canvas units
  Rect canvasRect() const;       ///< canvas units from the canvas's bottom left
  Rect rectIn(const Rect& parent) const;  ///< the same, given the parent's canvas rectangle
  Rect screenRect() const;       ///< pixels from the screen's bottom left
  Vec2 screenPosition() const;   ///< the pivot in screen pixels (bottom left origin)
  void setScreenPosition(Vec2 screen);  ///< moves the pivot there (changes anchoredPosition)

  // Fills the parent (anchors 0..1, no size delta, no offset).
  void stretch();
  void setAnchors(Vec2 min, Vec2 max) {
    anchorMin = min;
    anchorMax = max;
  }

  // Settings: "anchorMin", "anchorMax", "pivot", "position", "size" (each [x, y]); "stretch": true.
  void configure(const nlohmann::json& settings) override;

 private:
  Rect parentCanvasRect() const;
};

}  // namespace engine
