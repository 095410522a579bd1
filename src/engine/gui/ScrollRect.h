#pragma once
// A scroll view: its content (a child rectangle usually taller or wider than the viewport) is
// dragged by touch along the enabled axes, keeps gliding after release (inertia, slowing by
// decelerationRate per second) and stays within the viewport's edges. The speed it glides on with
// is how far the finger took the content over its last kVelocitySeconds, whatever the frame rate:
// a finger held still that long before it lifts leaves the list where it is. Elements of the content
// outside the viewport are neither drawn nor touched.
//
// Normalised positions run 0..1: vertical 1 shows the top of the content and 0 its bottom;
// horizontal 0 shows its left and 1 its right.
#include <deque>

#include "engine/core/Object.h"
#include "engine/gui/EventSystem.h"
#include "engine/gui/RectTransform.h"
#include "engine/render/Signal.h"

namespace engine {

class ScrollRect : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
  ENGINE_COMPONENT(ScrollRect)
 public:
  Ref<RectTransform> content;
  Ref<RectTransform> viewport;  ///< null: this object's rectangle
  bool horizontal = false;
  bool vertical = true;
  bool inertia = true;
  float decelerationRate = 0.135f;  ///< fraction of the speed kept after one second
  Vec2 velocity{0, 0};              ///< canvas units per second, content movement
  static constexpr double kVelocitySeconds = 0.1;  ///< s of a drag whose movement sets the speed
  Signal<Vec2> onValueChanged;      ///< the normalised position
  Signal<const PointerEventData&> onDragEvent;  ///< every drag step (e.g. a pager reads velocity)

  float verticalNormalizedPosition() const { return position(1); }
  void setVerticalNormalizedPosition(float v) { setPosition(1, v); }
  float horizontalNormalizedPosition() const { return position(0); }
  void setHorizontalNormalizedPosition(float v) { setPosition(0, v); }
  Vec2 normalizedPosition() const { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }
  bool dragging() const { return dragging_; }
  RectTransform* viewRect() const;

  void update() override;
  void onBeginDrag(const PointerEventData& e) override;
  void onDrag(const PointerEventData& e) override;
  void onEndDrag(const PointerEventData& e) override;
  // Settings: "horizontal", "vertical", "inertia", "decelerationRate"; "content": child name.
  void configure(const nlohmann::json& settings) override;
  void start() override;

 private:
  float position(int axis) const;  // 0 = x, 1 = y
  void setPosition(int axis, float value);
  void clampContent();
  // Records where the content is now in the drag and sets velocity from the last kVelocitySeconds.
  void sampleDrag();
  Vec2 dragSpeed() const;  ///< over the last kVelocitySeconds of the samples
  static constexpr double kSampleHistorySeconds = 1;  ///< s of samples kept
  struct DragSample {
    double time;  ///< s since the drag began
    Vec2 position;
  };
  std::deque<DragSample> samples_;
  double dragTime_ = 0;  ///< s since the drag began (unscaled frame times)
  bool dragging_ = false;
  Vec2 lastDragPosition_{0, 0};
  std::string contentName_;
};

}  // namespace engine
