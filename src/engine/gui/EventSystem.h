#pragma once
// Pointer events for retained UI. Every frame the GUI finds, for each touch that begins, the
// topmost UI graphic under it that takes touches (see Graphic::raycastTarget and CanvasGroup) and
// sends the touch's events to the components on that object or its ancestors that handle them:
//   down         the touch began on it                         IPointerDownHandler
//   begin drag, drag, end drag  the touch moved (beyond a few pixels) IBeginDrag/IDrag/IEndDragHandler
//   up           the touch that began on it ended or was cancelled  IPointerUpHandler
//   click        it ended over the object that took its down   IPointerClickHandler
// A drag taken by another object than the one pressed (a scroll view around a button) cancels
// the click. A cancelled touch gets up and end drag, never a click.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Signal.h"

namespace engine {

struct PointerEventData {
  int pointerId = 0;
  Vec2 position{0, 0};       ///< screen pixels, origin bottom left
  Vec2 delta{0, 0};          ///< since the last event of this touch
  Vec2 pressPosition{0, 0};  ///< where the touch began
  bool dragging = false;
};

class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void onPointerDown(const PointerEventData& event) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void onPointerUp(const PointerEventData& event) = 0;
};
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void onPointerClick(const PointerEventData& event) = 0;
};
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void onBeginDrag(const PointerEventData& event) = 0;
};
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void onDrag(const PointerEventData& event) = 0;
};
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void onEndDrag(const PointerEventData& event) = 0;
};

// Binds pointer events of an object to handlers without a class of its own (pedals, the steering
// strip, the joystick): trigger->pointerDown.addListener([](const PointerEventData& e) {...}).
class EventTrigger : public Component,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler {
  ENGINE_COMPONENT(EventTrigger)
 public:
  Signal<const PointerEventData&> pointerDown, pointerUp, pointerClick, beginDrag, drag, endDrag;

  void onPointerDown(const PointerEventData& e) override { pointerDown.invoke(e); }
  void onPointerUp(const PointerEventData& e) override { pointerUp.invoke(e); }
  void onPointerClick(const PointerEventData& e) override { pointerClick.invoke(e); }
  void onBeginDrag(const PointerEventData& e) override { beginDrag.invoke(e); }
  void onDrag(const PointerEventData& e) override { drag.invoke(e); }
  void onEndDrag(const PointerEventData& e) override { endDrag.invoke(e); }
};

}  // namespace engine
