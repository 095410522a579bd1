/*
 * Jitters a screen panel by a bounded random walk. start() records the resting position and
 * derives the bounds and the step size from the screen. fixedUpdate() steps on from wherever the
 * panel stands, so it stays at its last offset when the drift ends.
 */
#include "driving/shakeAnimation.h"

#include <algorithm>
#include <random>

#include "driving/Car_Move.h"
#include "driving/LocalAvatar.h"
#include "driving/guiTouchesManager.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/gui/RectTransform.h"

namespace driving {

namespace {
float uniform(float from, float to) {
  // The fixed seed gives the same sequence in every run, and each thread has its own generator.
  static thread_local std::minstd_rand rng{23};
  return std::uniform_real_distribution<float>(from, to)(rng);
}
}  // namespace

void shakeAnimation::start() {
  engine::RectTransform* rect = getComponent<engine::RectTransform>();
  if (!rect) return;
  const engine::ScreenSize& screen = device().screen();
  startPosition = rect->screenPosition();
  const engine::Vec2 reach{0.0021f * screen.width, 0.0021f * screen.height};
  minimum = startPosition - reach;
  maximum = startPosition + reach;
  // On a 1920 by 1080 screen a step is up to 2.16 pixels on both axes, within bounds of about 4.03
  // pixels sideways and 2.27 up and down.
  stepRange = 0.002f * screen.height;
}

void shakeAnimation::fixedUpdate() {
  engine::RectTransform* rect = getComponent<engine::RectTransform>();
  if (!rect || !gameObject().activeInHierarchy()) return;
  guiTouchesManager* controls = guiTouchesManager::instance(device());
  Car_Move* car = controls && controls->isCarGameObjectSet ? controls->carMove.get() : nullptr;
  if (!car || !car->hasLocalDriver || !car->distanceDrifting) return;
  // Without an avatar linked, the seat of the car stands for the driving state.
  const LocalAvatar* avatar = LocalAvatar::of(device());
  if (avatar && avatar->avatarState() != LocalAvatar::Driving) return;
  engine::Vec2 p = rect->screenPosition();
  p.x = std::clamp(p.x + uniform(-stepRange, stepRange), minimum.x, maximum.x);
  p.y = std::clamp(p.y + uniform(-stepRange, stepRange), minimum.y, maximum.y);
  rect->setScreenPosition(p);
}

}  // namespace driving
