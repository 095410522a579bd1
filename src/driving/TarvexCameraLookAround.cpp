#include "driving/TarvexCameraLookAround.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "driving/TownFlags.h"
#include "driving/TownWindows.h"
#include "driving/SceneReferences.h"
#include "engine/core/Device.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/RectTransform.h"
#include "platform/realtime/RealtimeClient.h"

namespace driving {

TarvexCameraLookAround* TarvexCameraLookAround::instance(engine::Device& device) {
  return engine::Instance<TarvexCameraLookAround>::get(device);
}

float TarvexCameraLookAround::swing(engine::Device& device) {
  const TarvexCameraLookAround* strip = instance(device);
  return strip ? strip->x : 0.0f;
}

void TarvexCameraLookAround::configure(const nlohmann::json& s) {
  stripPath_ = s.value("guiRectRectangle", stripPath_);
  canvasPath_ = s.value("theCanvas", canvasPath_);
}

void TarvexCameraLookAround::awake() {
  if (!engine::Instance<TarvexCameraLookAround>::claim(this)) return;
  guiRectRectangle = componentAt<engine::RectTransform>(*this, stripPath_, "guiRectRectangle");
  if (!canvasPath_.empty()) theCanvas = componentAt<engine::Canvas>(*this, canvasPath_, "theCanvas");
  if (auto* t = pointerEventsOf(guiRectRectangle.get())) {
    t->pointerDown.addListener([this](const engine::PointerEventData& e) { TarvexCameraLookAroundPointerDown(e); });
    t->drag.addListener([this](const engine::PointerEventData& e) { TarvexCameraLookAroundDrag(e); });
    t->pointerUp.addListener([this](const engine::PointerEventData&) { TarvexCameraLookAroundPointerUp(); });
  }
}

void TarvexCameraLookAround::start() {
  // Measured as the steering strip is (the canvas's scale and the strip's screen rectangle).
  engine::RectTransform* strip = guiRectRectangle.get();
  if (!strip) return;
  const StripGeometry g = stripGeometry(*strip, theCanvas.get());
  rectangleWidthDividedByTwo = g.halfSize.x;
  horizontalRectCenterPoint = g.centre.x;
}

float TarvexCameraLookAround::offset(const engine::PointerEventData& event) const {
  return (event.position.x - horizontalRectCenterPoint) / rectangleWidthDividedByTwo;
}

void TarvexCameraLookAround::TarvexCameraLookAroundPointerDown(const engine::PointerEventData& event) {
  data = event;
  if (ready) x = offset(event);
}

void TarvexCameraLookAround::TarvexCameraLookAroundDrag(const engine::PointerEventData& event) {
  data = event;
  if (ready) x = std::clamp(offset(event), -1.0f, 1.0f);
}

void TarvexCameraLookAround::TarvexCameraLookAroundPointerUp() { x = 0; }

void TarvexCameraLookAround::update() {
  engine::Device& d = device();
  const realtime::RealtimeClient* client = realtime::RealtimeClient::find(d);
  ready = client && client->inRoom() && playerSpwaned(d) && !iSThereAWindowOnAfullScreenMode(d) &&
          !TownWindows::playerListVisible(d) && !TownWindows::settingOn(d) && !TownWindows::chatOpen(d);
  // The strip and its chevrons are there only while they swing the camera: not over the windows
  // (the open chat window takes the left of the screen where the strip reaches), nor in the shops (a drag in the clothes shop turns its orbit camera; the showroom, where the
  // player is not spawned, has a camera of its own).
  const bool shown = ready && !TownWindows::inClothesShop(d);
  if (!shown) x = 0;
  if (engine::RectTransform* strip = guiRectRectangle.get())
    if (strip->gameObject().activeSelf() != shown) strip->gameObject().setActive(shown);
}

}  // namespace driving
