/*
 * Turns pointer events and arrow keys into a stick offset and into the movement flags of the local
 * avatar. awake() finds the GUI parts and hooks the pointer events, then start() measures the base
 * once in screen pixels. From there handleJoystickEvent() is the common path for fingers and keys.
 * update() is the gate in front of the keys: it centres the stick while the player may not walk.
 */
#include "driving/TarvexJoystick.h"

#include <nlohmann/json.hpp>

#include "driving/LocalAvatar.h"
#include "driving/SceneReferences.h"
#include "driving/TownFlags.h"
#include "engine/core/ContentFields.h"
#include "engine/core/Device.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/RectTransform.h"
#include "engine/input/Input.h"

namespace driving {


void TarvexJoystick::configure(const nlohmann::json& s) {
  // The table is built on the first call and only stores paths; awake() turns them into
  // components, so configure() has to run before it.
  static const engine::ContentFields<TarvexJoystick> fields{{"joystickBackgroundRectTransform", &TarvexJoystick::basePath_},
                                                           {"joystickInnerRect", &TarvexJoystick::knobPath_},
                                                           {"theCanvas", &TarvexJoystick::canvasPath_}};
  fields.read(s, *this);
}

void TarvexJoystick::awake() {
  if (!basePath_.empty())
    joystickBackgroundRectTransform = componentAt<engine::RectTransform>(*this, basePath_, "joystickBackgroundRectTransform");
  if (!knobPath_.empty()) joystickInnerRect = componentAt<engine::RectTransform>(*this, knobPath_, "joystickInnerRect");
  if (!canvasPath_.empty()) theCanvas = componentAt<engine::Canvas>(*this, canvasPath_, "theCanvas");
  if (auto* t = pointerEventsOf(joystickBackgroundRectTransform.get())) {
    t->pointerDown.addListener([this](const engine::PointerEventData& e) { onPointerDownJoystick(e); });
    t->drag.addListener([this](const engine::PointerEventData& e) { onDragJoystick(e); });
    t->pointerUp.addListener([this](const engine::PointerEventData& e) { onPointerUpJoystick(e); });
  }
}

void TarvexJoystick::start() {
  engine::RectTransform* base = joystickBackgroundRectTransform.get();
  // Without a base the centre stays 0 and the half sizes stay 1, so the divisions in
  // handleJoystickEvent() never meet a zero from here.
  if (!base) return;
  const StripGeometry g = stripGeometry(*base, theCanvas.get());
  rectangleWidthDividedByTwo = g.halfSize.x;
  rectangleHeightDividedByTwo = g.halfSize.y;
  horizontalRectCenterPoint = g.centre.x;
  verticalRectCenterPoint = g.centre.y;
  // The knob's rest place has to be read before the knob first moves, because zeroInputs() sends
  // it back there.
  if (joystickInnerRect) joystickInnerPostion = joystickInnerRect->screenPosition();
}

void TarvexJoystick::onPointerDownJoystick(const engine::PointerEventData& e) { handleJoystickEvent(e); }
void TarvexJoystick::onDragJoystick(const engine::PointerEventData& e) { handleJoystickEvent(e); }

void TarvexJoystick::handleJoystickEvent(const engine::PointerEventData& event) {
  data = event;
  // With a centre of 200 and a half width of 100, a finger at 290 gives x = 0.9.
  x = (event.position.x - horizontalRectCenterPoint) / rectangleWidthDividedByTwo;
  y = (event.position.y - verticalRectCenterPoint) / rectangleHeightDividedByTwo;
  currentHorizontalInput = x;
  currentVerticalInput = y;
  if (joystickInnerRect) joystickInnerRect->setScreenPosition(event.position);
  if (LocalAvatar* avatar = LocalAvatar::of(device())) {
    // Each axis is tested by itself, not the length of the offset: (0.8, 0.8) still walks, though
    // it is about 1.13 long.
    const bool run = std::abs(y) > kRunThreshold || std::abs(x) > kRunThreshold;
    avatar->setMovement(false, !run, run);
    avatar->setAnimatorSpeed(run ? 2 : 1);
  }
}

void TarvexJoystick::onPointerUpJoystick(const engine::PointerEventData&) {
  zeroInputs();
  if (LocalAvatar* avatar = LocalAvatar::of(device())) {
    avatar->setMovement(true, false, false);
    avatar->setAnimatorSpeed(0);
  }
}

void TarvexJoystick::resetCharacterMovementFlags() {
  if (LocalAvatar* avatar = LocalAvatar::of(device())) avatar->setMovement(false, false, false);
}

void TarvexJoystick::zeroInputs() {
  x = y = currentHorizontalInput = currentVerticalInput = 0;
  if (joystickInnerRect) joystickInnerRect->setScreenPosition(joystickInnerPostion);
}

void TarvexJoystick::update() {
  // keyboardHeld_ is left as it is here, so a key let go during the pause still gets its release
  // on the first frame after it.
  if (!playerSpwaned(device()) || iSThereAWindowOnAfullScreenMode(device())) {
    zeroInputs();
    return;
  }
  LocalAvatar* avatar = LocalAvatar::of(device());
  if (avatar && avatar->avatarState() != LocalAvatar::OnFoot) {
    zeroInputs();
    avatar->setMovement(true, false, false);
    avatar->setAnimatorSpeed(0);
    return;
  }
  // The arrow keys push the knob to the edge of the base, as a finger would.
  engine::Input& input = engine::Input::of(device());
  // Opposite keys held together cancel to 0 and count as no key.
  const float kx = float(input.getKey(engine::Key::Right)) - float(input.getKey(engine::Key::Left));
  const float ky = float(input.getKey(engine::Key::Up)) - float(input.getKey(engine::Key::Down));
  if (kx != 0 || ky != 0) {
    engine::PointerEventData e;
    // Right with centre 200 and half width 100 gives a position of 300, thus x = 1, which is past
    // the run threshold.
    e.position = {horizontalRectCenterPoint + kx * rectangleWidthDividedByTwo,
                  verticalRectCenterPoint + ky * rectangleHeightDividedByTwo};
    handleJoystickEvent(e);
    keyboardHeld_ = true;
  } else if (keyboardHeld_) {
    // The flag makes the release happen once, after the keys are let go. Without it each frame
    // with no key down would reset a stick that a finger is holding.
    keyboardHeld_ = false;
    onPointerUpJoystick(data);
  }
}

}  // namespace driving
