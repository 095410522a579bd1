/*
 * Places a UI element over a moving world object by projecting the object's position through a
 * camera in every late update. configure only stores the target's path; start looks it up and
 * takes the camera, and lateUpdate works from those two references, hiding the label through its
 * CanvasGroup while either is gone. viewportPosition and shown hold the arithmetic and read no
 * member.
 */
#include "screens/ObjectLabel.h"

#include <algorithm>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/RectTransform.h"
#include "engine/render/Camera.h"

namespace screens {

engine::Vec3 ObjectLabel::viewportPosition(const engine::Camera& camera, const engine::Vec3& world,
                                           const engine::Vec3& offset, bool clamp, float border) {
  if (!clamp) return camera.worldToViewportPoint(world + offset);
  const engine::Transform& eye = camera.transform();
  // The clamped offset is added in the camera's axes, after the depth is raised: a target at depth
  // -5 counts as 1 before its offset.
  engine::Vec3 relative = eye.inverseTransformPoint(world);
  relative.z = std::max(relative.z, 1.0f);  // behind the camera: brought in front of it
  engine::Vec3 v = camera.worldToViewportPoint(eye.transformPoint(relative + offset));
  // With a border of 0.05 an x of 1.3 becomes 0.95. The border must not exceed 0.5, or the clamp's
  // bounds would cross.
  v.x = std::clamp(v.x, border, 1 - border);
  v.y = std::clamp(v.y, border, 1 - border);
  return v;
}

bool ObjectLabel::shown(const engine::Vec3& v, float maxDistance) {
  return v.z > 0 && (maxDistance <= 0 || v.z <= maxDistance);
}

void ObjectLabel::configure(const nlohmann::json& s) {
  offset = engine::readVec3(s, "offset", offset);
  clampToScreen = s.value("clampToScreen", clampToScreen);
  clampBorderSize = s.value("clampBorderSize", clampBorderSize);
  maxDistance = s.value("maxDistance", maxDistance);
  useMainCamera = s.value("useMainCamera", useMainCamera);
  targetPath_ = s.value("target", targetPath_);
}

void ObjectLabel::start() {
  // cameraToUse is read only here; lateUpdate looks again only for the main camera.
  cam = useMainCamera ? engine::Camera::main(world()) : cameraToUse.get();
  // The path is read from the nearest of the label's ancestors that holds it, so that a label
  // template works wherever the town's root is placed.
  for (engine::GameObject* at = gameObject().parent(); !target && !targetPath_.empty() && at; at = at->parent())
    target = at->find(targetPath_);
  if (!target && !targetPath_.empty()) log().warn("ObjectLabel: {} finds no \"{}\" to follow", gameObject().name(), targetPath_);
}

void ObjectLabel::lateUpdate() {
  if (useMainCamera && !cam) cam = engine::Camera::main(world());  // the town's camera comes and goes
  const engine::Camera* camera = cam.get();
  const engine::GameObject* followed = target.get();
  auto* element = getComponent<engine::RectTransform>();
  auto* group = getComponent<engine::CanvasGroup>();
  if (!camera || !followed || !element) {
    if (group) group->alpha = 0;  // nothing to follow, or no camera to follow it with
    return;
  }
  const engine::Vec3 v =
      viewportPosition(*camera, followed->transform().position(), offset, clampToScreen, clampBorderSize);
  if (group) group->alpha = clampToScreen || shown(v, maxDistance) ? 1.f : 0.f;
  const auto& screen = device().screen();
  // The camera's own corner is added first: with rect.x 0.5 on a screen 1000 wide and a camera 500
  // wide, v.x 0.5 gives 500 + 250 = 750.
  element->setScreenPosition({camera->rect.x * static_cast<float>(screen.width) + v.x * camera->pixelWidth(),
                              camera->rect.y * static_cast<float>(screen.height) + v.y * camera->pixelHeight()});
}

}  // namespace screens
