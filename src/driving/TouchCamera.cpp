/*
 * Compares this frame's fingers with those remembered from the frame before and moves or scales
 * the map camera by the difference. The number of filled slots in oldTouchPositions tells which
 * gesture was under way. A frame in which that changes only records the fingers, so the camera
 * does not jump; lateUpdate() then holds the result inside the town.
 */
#include "driving/TouchCamera.h"

#include <algorithm>
#include <vector>

#include "driving/TownWindows.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"

namespace driving {

using engine::Vec2;
using engine::Vec3;

void TouchCamera::awake() { mapCamera = getComponent<engine::Camera>(); }

void TouchCamera::update() {
  engine::Camera* camera = mapCamera.get();
  if (!camera || !TownWindows::mapOn(device())) return;
  const float width = static_cast<float>(device().screen().width);
  const float screenHeight = static_cast<float>(device().screen().height);
  std::vector<Vec2> fingers;
  for (const engine::Touch& t : engine::Input::of(device()).touches()) {
    const Vec2 p = t.position;
    if (p.x > 0.15f * width && p.x < 0.85f * width && p.y > 0.15f * screenHeight && p.y < 0.85f * screenHeight)
      fingers.push_back(p);
  }
  const Vec2 screen{width, screenHeight};
  if (fingers.empty()) {
    oldTouchPositions = {};
  } else if (fingers.size() == 1) {
    // A filled second slot means a two-finger zoom has just ended, so the pan starts afresh from
    // the finger left.
    if (!oldTouchPositions[0] || oldTouchPositions[1]) {
      oldTouchPositions = {fingers[0], std::nullopt};
    } else {
      // orthographicSize is half the view's height, hence the factor 2: at size 1080 on 1080
      // pixels, 10 pixels move 20 m. Old minus new makes the map follow the finger.
      const Vec2 delta = (*oldTouchPositions[0] - fingers[0]) * camera->orthographicSize / camera->pixelHeight() * 2.0f;
      transform().translate(Vec3{delta.x, delta.y, 0});
      oldTouchPositions[0] = fingers[0];
    }
  } else {
    if (!oldTouchPositions[1]) {
      oldTouchPositions = {fingers[0], fingers[1]};
      oldTouchVector = fingers[0] - fingers[1];
      oldTouchDistance = glm::length(oldTouchVector);
    } else {
      // Zoom about the fingers' midpoint: to it, scale, and back from where it is now.
      const Vec2 before = (*oldTouchPositions[0] + *oldTouchPositions[1] - screen) * camera->orthographicSize / screenHeight;
      transform().translate(Vec3{before.x, before.y, 0});
      const Vec2 vector = fingers[0] - fingers[1];
      const float length = glm::length(vector);
      // Fingers going from 200 to 400 pixels apart halve the size, say from 1000 to 500.
      // Coinciding fingers would divide by zero.
      if (length > 0)
        camera->orthographicSize = std::clamp(camera->orthographicSize * oldTouchDistance / length, kMinSize, kMaxSize);
      // The sum minus the screen is twice the midpoint's offset from the centre, so the pan's
      // factor 2 is already in it.
      const Vec2 after = (fingers[0] + fingers[1] - screen) * camera->orthographicSize / screenHeight;
      transform().translate(Vec3{-after.x, -after.y, 0});
      oldTouchPositions = {fingers[0], fingers[1]};
      oldTouchVector = vector;
      oldTouchDistance = length;
    }
  }
}

void TouchCamera::lateUpdate() {
  Vec3 p = transform().position();
  const Vec3 clamped{std::clamp(p.x, 0.0f, kMaxX), p.y, std::clamp(p.z, 0.0f, kMaxZ)};
  if (clamped != p) transform().setPosition(clamped);
}

}  // namespace driving
