/*
 * Three independent helpers: one aims its object each frame, one brackets its camera's drawing
 * with a light switch, and one sets a cull distance once at start. Only the light switch has
 * something to undo, the two camera listeners it removes on destruction.
 */
#include "driving/CameraUtilities.h"

#include <nlohmann/json.hpp>

#include "driving/SceneReferences.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"

namespace driving {

void LookAt::configure(const nlohmann::json& s) { targetPath_ = s.value("target", targetPath_); }

void LookAt::awake() {
  if (!targetPath_.empty()) target = objectAt(*this, targetPath_, "target");
}

void LookAt::update() {
  if (const engine::GameObject* t = target.get()) transform().lookAt(t->transform().position());
}

void DisableLightInIfThisCamIsOn::start() {
  camera_ = getComponent<engine::Camera>();
  // Looked up by name once; without such a light the listeners below do nothing.
  if (engine::GameObject* light = world().find(kLightName)) sceneLight = light->getComponent<engine::Light>();
  engine::Camera* camera = camera_.get();
  if (!camera) return;
  const engine::Ref<DisableLightInIfThisCamIsOn> self(this);
  preCull_ = camera->onPreCull.addListener([self](engine::Camera&) {
    if (auto* s = self.get())
      if (engine::Light* l = s->sceneLight.get()) l->setEnabled(false);
  });
  // Pairs with the pre-cull listener, so cameras that draw afterwards have the light again.
  postRender_ = camera->onPostRender.addListener([self](engine::Camera&) {
    if (auto* s = self.get())
      if (engine::Light* l = s->sceneLight.get()) l->setEnabled(true);
  });
}

void DisableLightInIfThisCamIsOn::onDestroy() {
  if (engine::Camera* camera = camera_.get()) {
    camera->onPreCull.removeListener(preCull_);
    camera->onPostRender.removeListener(postRender_);
  }
}

void DontDrawFar::start() {
  if (auto* camera = getComponent<engine::Camera>()) {
    // Clears the distances of the other layers, leaving kLayer as the only one with its own limit.
    camera->layerCullDistances.fill(0);
    camera->layerCullDistances[kLayer] = drawingDistance;
  }
}

}  // namespace driving
