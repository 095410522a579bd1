#include "engine/gui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/ContentFields.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"

namespace engine {

RectTransform* ScrollRect::viewRect() const {
  if (RectTransform* v = viewport.get()) return v;
  return getComponent<RectTransform>();
}

void ScrollRect::start() {
  if (!content && !contentName_.empty())
    if (GameObject* c = gameObject().find(contentName_)) content = c->getComponent<RectTransform>();
}

namespace {
// Position along one axis: (view min − content min) / (content size − view size), 0 when the
// content fits.
float normalized(float viewMin, float viewSize, float contentMin, float contentSize) {
  const float range = contentSize - viewSize;
  if (range <= 0) return 0;
  return (viewMin - contentMin) / range;
}
}  // namespace

float ScrollRect::position(int axis) const {
  RectTransform* c = content.get();
  RectTransform* v = viewRect();
  if (!c || !v) return 0;
  const Rect cr = c->canvasRect(), vr = v->canvasRect();
  return normalized(vr.min()[axis], vr.size()[axis], cr.min()[axis], cr.size()[axis]);
}

void ScrollRect::setPosition(int axis, float value) {
  RectTransform* c = content.get();
  RectTransform* v = viewRect();
  if (!c || !v) return;
  const float range = c->canvasRect().size()[axis] - v->canvasRect().size()[axis];
  if (range <= 0) return;
  c->anchoredPosition[axis] -= (clamp01(value) - position(axis)) * range;
  onValueChanged.invoke(normalizedPosition());
}

void ScrollRect::clampContent() {
  RectTransform* c = content.get();
  RectTransform* v = viewRect();
  if (!c || !v) return;
  const Rect cr = c->canvasRect(), vr = v->canvasRect();
  // Keep the content covering the view: its near edge no further in than the view's near edge.
  auto clampAxis = [](float& offset, float& speed, float viewMin, float viewSize, float contentMin, float contentSize) {
    const float range = std::max(0.0f, contentSize - viewSize);
    const float n = (viewMin - contentMin);  // how far the content is scrolled past its start
    float fixed = std::clamp(n, 0.0f, range);
    if (fixed != n) {
      offset -= fixed - n;
      speed = 0;
    }
  };
  if (vertical) clampAxis(c->anchoredPosition.y, velocity.y, vr.y, vr.height, cr.y, cr.height);
  if (horizontal) clampAxis(c->anchoredPosition.x, velocity.x, vr.x, vr.width, cr.x, cr.width);
}

void ScrollRect::update() {
  RectTransform* c = content.get();
  if (!c) return;
  const float dt = device().time().unscaledDeltaTime();
  if (!dragging_ && inertia && (velocity.x != 0 || velocity.y != 0) && dt > 0) {
    const Vec2 before = normalizedPosition();
    if (horizontal) c->anchoredPosition.x += velocity.x * dt;
    if (vertical) c->anchoredPosition.y += velocity.y * dt;
    velocity *= std::pow(decelerationRate, dt);
    if (glm::length(velocity) < 1) velocity = {0, 0};
    clampContent();
    if (normalizedPosition() != before) onValueChanged.invoke(normalizedPosition());
  } else if (dragging_) {
    dragTime_ += dt;
    sampleDrag();  // frames with the finger held still count too
  } else if (!inertia) {
    velocity = {0, 0};
  }
}

void ScrollRect::sampleDrag() {
  RectTransform* c = content.get();
  if (!c) return;
  const double now = dragTime_;
  // A later sample of the same frame replaces the earlier one, but the drag's first stays: it is
  // where the content was before the finger moved it.
  if (samples_.size() > 1 && samples_.back().time >= now) samples_.pop_back();
  samples_.push_back({now, c->anchoredPosition});
  while (samples_.size() > 2 && samples_[1].time <= now - kSampleHistorySeconds) samples_.pop_front();
  velocity = dragSpeed();
}

Vec2 ScrollRect::dragSpeed() const {
  if (samples_.empty()) return {0, 0};
  // From the newest sample at least the window older than the last one (or the drag's first).
  const DragSample& last = samples_.back();
  const DragSample* base = &samples_.front();
  for (const DragSample& s : samples_)
    if (s.time <= last.time - kVelocitySeconds) base = &s;
  const double span = last.time - base->time;
  Vec2 speed = span > 0 ? (last.position - base->position) / static_cast<float>(span) : Vec2{0, 0};
  if (!horizontal) speed.x = 0;
  if (!vertical) speed.y = 0;
  return speed;
}

void ScrollRect::onBeginDrag(const PointerEventData& e) {
  dragging_ = true;
  velocity = {0, 0};
  lastDragPosition_ = e.pressPosition;  // the content follows the finger from where it went down
  samples_.clear();
  dragTime_ = 0;
  sampleDrag();
}

void ScrollRect::onDrag(const PointerEventData& e) {
  RectTransform* c = content.get();
  if (!c) return;
  const float k = c->scaleFactor();
  Vec2 move = (e.position - lastDragPosition_) / (k > 0 ? k : 1.0f);
  lastDragPosition_ = e.position;
  if (!horizontal) move.x = 0;
  if (!vertical) move.y = 0;
  const Vec2 before = normalizedPosition();
  c->anchoredPosition += move;
  clampContent();
  sampleDrag();
  onDragEvent.invoke(e);
  if (normalizedPosition() != before) onValueChanged.invoke(normalizedPosition());
}

void ScrollRect::onEndDrag(const PointerEventData&) {
  // The finger lifts in its own frame, after the frame of its last move, at some moment of this
  // frame's time: the speed is the one it had up to the last frame, and a long frame that ends
  // with the lift does not read as the finger resting.
  if (samples_.size() > 1 && samples_.back().time >= dragTime_) samples_.pop_back();
  velocity = dragSpeed();
  samples_.clear();
  dragging_ = false;
  if (!inertia) velocity = {0, 0};
}

void ScrollRect::configure(const nlohmann::json& s) {
  static const ContentFields<ScrollRect> fields{{"horizontal", &ScrollRect::horizontal},
                                                {"vertical", &ScrollRect::vertical},
                                                {"inertia", &ScrollRect::inertia},
                                                {"decelerationRate", &ScrollRect::decelerationRate},
                                                {"content", &ScrollRect::contentName_}};
  fields.read(s, *this);
}

}  // namespace engine
