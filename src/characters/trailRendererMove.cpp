#include "characters/trailRendererMove.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/TrailRenderer.h"

namespace characters {

void trailRendererMove::configure(const nlohmann::json& s) { time = s.value("time", time); }

void trailRendererMove::start() {
  // A footprint left on every step would pile up: it goes once its trail has faded.
  const engine::TrailRenderer* trail = getComponent<engine::TrailRenderer>();
  world().destroy(&gameObject(), time + (trail ? trail->time : 0.0f) + 0.1f);
}

void trailRendererMove::update() {
  if (moved_ >= time) return;
  const float dt = std::min(device().time().deltaTime(), time - moved_);
  moved_ += dt;
  transform().setPosition(transform().position() + transform().forward() * (kSpeed * dt));
}

}  // namespace characters
