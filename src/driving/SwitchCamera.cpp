/*
 * Toggles between the main camera and the internal one from an on-screen button. internalOn
 * records which is showing, and switchGuiEvent picks the other from it. update watches for frames
 * with no enabled camera, restores the main one and resets the flag to match.
 */
#include "driving/SwitchCamera.h"

#include <nlohmann/json.hpp>

#include "driving/SceneReferences.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/gui/Gui.h"
#include "engine/gui/Text.h"
#include "engine/render/Camera.h"
#include "engine/render/TextMesh.h"

namespace driving {

namespace {
constexpr const char* kMainCameraName = "Main Camera";
constexpr const char* kViewNameText = "playerCamOnViewName";

engine::Camera* mainCameraOf(engine::World& world) {
  engine::GameObject* main = world.find(kMainCameraName);
  return main ? main->getComponent<engine::Camera>() : nullptr;
}
}  // namespace

void SwitchCamera::configure(const nlohmann::json& s) { internalPath_ = s.value("internalCamera", internalPath_); }

void SwitchCamera::awake() {
  if (!internalPath_.empty()) internalCamera = componentAt<engine::Camera>(*this, internalPath_, "internalCamera");
  mainCamera = mainCameraOf(world());
}

void SwitchCamera::clearViewName() {
  engine::GameObject* text = world().find(kViewNameText);
  if (!text) return;
  // The label may be a GUI text or a text mesh, so both are tried.
  if (auto* t = text->getComponent<engine::Text>()) t->text.clear();
  if (auto* t = text->getComponent<engine::TextMesh>()) t->text.clear();
}

void SwitchCamera::switchGuiEvent() {
  engine::Camera* chosen = internalOn ? mainCamera.get() : internalCamera.get();
  // Leaving before the loop matters: with no camera to switch to, the current one has to stay on.
  if (!chosen) return;
  for (engine::Camera* c : world().findObjectsOfType<engine::Camera>()) c->setEnabled(false);
  chosen->setEnabled(true);
  internalOn = !internalOn;
  clearViewName();
}

void SwitchCamera::update() {
  for (engine::Camera* c : world().findObjectsOfType<engine::Camera>())
    if (c->enabled()) return;
  clearViewName();
  if (!mainCamera) mainCamera = mainCameraOf(world());
  if (engine::Camera* main = mainCamera.get()) main->setEnabled(true);
  // The next press then goes to the internal camera.
  internalOn = false;
}

void SwitchCamera::onGUI() {
  const float w = static_cast<float>(device().screen().width), h = static_cast<float>(device().screen().height);
  // The side comes from the width both ways, which keeps it square: on a 1000 x 500 screen it is
  // 60 pixels at (920, 195), 20 short of the right edge.
  const engine::Rect r{w - 0.08f * w, 0.39f * h, 0.06f * w, 0.06f * w};
  const bool pressed = buttonImage ? engine::GUI::button(r, buttonImage) : engine::GUI::button(r, "[o]");
  if (pressed) switchGuiEvent();
}

}  // namespace driving
