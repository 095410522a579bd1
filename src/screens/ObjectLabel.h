#pragma once
// A label of the retained UI that follows something in the world: every frame its element moves
// to where `target` + `offset` is on the screen. With clampToScreen it never leaves the screen: a
// target behind the camera is brought in front of it first (its depth at least 1), and the
// label stays within clampBorderSize of each edge (viewport 0.05 to 0.95), so a player can always
// see which way it lies. Unclamped, a label whose target is behind the camera or farther than
// maxDistance (when set) is not shown: a CanvasGroup on its object goes to alpha 0 (a street
// label does not float over the road behind the player, nor over the whole town at once).
//
// Content: {"type": "ObjectLabel", "offset": [0, 1, 0], "clampToScreen": true, "clampBorderSize":
// 0.05, "maxDistance": 150} on an element of a canvas; the target is set by code (or "target": a
// path from the nearest ancestor of the label that holds it).
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class Camera;
class GameObject;
}  // namespace engine

namespace screens {

class ObjectLabel : public engine::Component {
  ENGINE_COMPONENT(ObjectLabel)
 public:
  engine::Ref<engine::GameObject> target;
  engine::Vec3 offset{0, 1, 0};  ///< world units above the target (camera space when clamping)
  bool clampToScreen = false;
  float clampBorderSize = 0.05f;  ///< of the viewport
  float maxDistance = 0;          ///< m in front of the camera beyond which an unclamped label hides; 0: no limit
  bool useMainCamera = true;
  engine::Ref<engine::Camera> cameraToUse;
  engine::Ref<engine::Camera> cam;  ///< the camera in use (taken at start)

  // Where the label goes for a target at `world`, in viewport coordinates (0..1 from the bottom
  // left; z the distance in front of the camera).
  static engine::Vec3 viewportPosition(const engine::Camera& camera, const engine::Vec3& world, const engine::Vec3& offset,
                                       bool clamp, float border);
  // Whether an unclamped label at this viewport position (z its depth) is shown.
  static bool shown(const engine::Vec3& viewport, float maxDistance);

  void configure(const nlohmann::json& settings) override;
  void start() override;
  void lateUpdate() override;

 private:
  std::string targetPath_;
};

}  // namespace screens
