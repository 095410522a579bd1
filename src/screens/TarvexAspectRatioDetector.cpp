/*
 * Shows or hides a layout by comparing the screen's shape with the shape it was made for. awake()
 * applies the choice once; update() then compares the screen and reference with the values apply()
 * stored, and calls it again only on a difference.
 */
#include "screens/TarvexAspectRatioDetector.h"

#include <nlohmann/json.hpp>

#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/gui/Canvas.h"

namespace screens {

// Both ratios must lie on the same side of the limit: a 1920x1080 screen (1.78) fits a 1280x720
// reference (1.78) but not a 1024x768 one (1.33). A height of zero or less counts as fitting,
// which also avoids the division.
bool TarvexAspectRatioDetector::fits(float screenWidth, float screenHeight, engine::Vec2 reference) {
  if (screenHeight <= 0 || reference.y <= 0) return true;
  return (screenWidth / screenHeight > kWideFrom) == (reference.x / reference.y > kWideFrom);
}

bool TarvexAspectRatioDetector::fitsNow() const {
  const auto& s = device().screen();
  return fits(static_cast<float>(s.width), static_cast<float>(s.height), referenceNow());
}

void TarvexAspectRatioDetector::configure(const nlohmann::json& s) {
  if (s.contains("reference")) {
    const auto& r = s.at("reference");
    if (!r.is_array() || r.size() != 2 || !r[0].is_number() || !r[1].is_number())
      throw engine::SceneError("\"reference\" is [width, height]");
    reference = {r[0].get<float>(), r[1].get<float>()};
  }
}

void TarvexAspectRatioDetector::awake() { apply(); }

void TarvexAspectRatioDetector::update() {
  const auto& s = device().screen();
  if (s.width != width_ || s.height != height_ || referenceNow() != applied_) apply();
}

engine::Vec2 TarvexAspectRatioDetector::referenceNow() const {
  const engine::Canvas* canvas = canvasScaler.get();
  return canvas ? canvas->referenceResolution : reference;
}

void TarvexAspectRatioDetector::apply() {
  const auto& s = device().screen();
  width_ = s.width;
  height_ = s.height;
  applied_ = referenceNow();
  const bool show = fitsNow();
  if (engine::GameObject* l = layout.get()) {
    l->setActive(show);
    return;
  }
  // Only the children are switched, not this object itself.
  for (engine::GameObject* child : gameObject().children()) child->setActive(show);
}

}  // namespace screens
