#pragma once
// The look strip: a horizontal strip of the play screen that swings the follow cameras around
// the player. While a room is joined, the player is spawned and no window covers the town (a
// full-screen window, the player list, the settings, the open chat), x follows the finger: (finger x − the
// strip's centre) / half its width, clamped to −1..1 while dragging (not on the first touch); it
// goes back to 0 when the finger lifts, and stays 0 while the strip is not ready. The strip (with
// its chevrons) is hidden while it is not ready and in the clothes shop.
//
// Content: { "type": "TarvexCameraLookAround", "guiRectRectangle": "LookStrip", "theCanvas": "" }.
#include <string>

#include "engine/core/Component.h"
#include "engine/gui/EventSystem.h"

namespace engine {
class Canvas;
class RectTransform;
}  // namespace engine

namespace driving {

class TarvexCameraLookAround : public engine::Component {
  ENGINE_COMPONENT(TarvexCameraLookAround)
 public:
  engine::Ref<engine::RectTransform> guiRectRectangle;
  engine::Ref<engine::Canvas> theCanvas;
  float horizontalRectCenterPoint = 0;   ///< screen x of the strip's centre (pixels)
  float rectangleWidthDividedByTwo = 1;  ///< pixels
  float x = 0;  ///< the swing input, −1..1 (a first touch off the strip's edge may read beyond)
  bool ready = false;
  engine::PointerEventData data;

  // The scene's look strip, or null.
  static TarvexCameraLookAround* instance(engine::Device& device);
  // Its swing input (0 without a strip).
  static float swing(engine::Device& device);

  void TarvexCameraLookAroundPointerDown(const engine::PointerEventData& event);
  void TarvexCameraLookAroundDrag(const engine::PointerEventData& event);
  void TarvexCameraLookAroundPointerUp();

  void configure(const nlohmann::json& settings) override;
  void awake() override;
  void start() override;
  void update() override;

 private:
  float offset(const engine::PointerEventData& event) const;
  std::string stripPath_, canvasPath_;
};

}  // namespace driving
