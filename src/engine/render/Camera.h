#pragma once
// A camera draws the layers of its culling mask into its viewport (a rectangle of the screen in
// 0..1 from the bottom left), after the cameras of lower depth. Perspective cameras take a
// vertical field of view in degrees; orthographic ones a half height in world units. A layer's
// cull distance (0 = the far plane) hides renderers on that layer beyond it.
//
// The camera looks along its object's forward axis (+z) with +y up. Screen points are pixels
// from the bottom left with z the distance in front of the camera (world units); viewport points
// are the same in 0..1.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/Signal.h"
#include "engine/render/Texture.h"

namespace engine {

class World;

struct ViewportRect {
  float x = 0, y = 0, width = 1, height = 1;
};

struct Ray {
  Vec3 origin;
  Vec3 direction;  ///< unit length
};

enum class ClearFlags { SolidColor, Depth, Nothing };

class Camera : public Component {
  ENGINE_COMPONENT(Camera)
 public:
  static constexpr int kLayers = 32;

  ~Camera() override;
  void awake() override;

  bool orthographic = false;
  float fieldOfView = 60;        ///< vertical, degrees
  float orthographicSize = 5;    ///< half the view height (world units)
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  uint32_t cullingMask = 0xffffffffu;  ///< bit n draws layer n
  std::array<float, kLayers> layerCullDistances{};  ///< 0 = the far plane
  float depth = 0;               ///< lower depths draw first
  ViewportRect rect;
  ClearFlags clearFlags = ClearFlags::SolidColor;
  Color backgroundColor = Color::rgb(49, 77, 121);

  // Raised just before this camera gathers what it draws, and after it has drawn.
  Signal<Camera&> onPreCull;
  Signal<Camera&> onPostRender;

  bool drawsLayer(int layer) const { return layer >= 0 && layer < kLayers && (cullingMask >> layer) & 1u; }

  float pixelWidth() const;
  float pixelHeight() const;
  float aspect() const;
  Mat4 viewMatrix() const;        ///< world to eye space (eye looks along -z, as GL expects)
  Mat4 projectionMatrix() const;  ///< eye to clip space
  Mat4 viewProjection() const { return projectionMatrix() * viewMatrix(); }

  Vec3 worldToViewportPoint(const Vec3& world) const;
  Vec3 worldToScreenPoint(const Vec3& world) const;
  Vec3 viewportToWorldPoint(const Vec3& viewport) const;
  Vec3 screenToWorldPoint(const Vec3& screen) const;
  Ray screenPointToRay(const Vec2& screen) const;
  Ray viewportPointToRay(const Vec2& viewport) const;

  // The enabled camera on the active object tagged "MainCamera", or null. Looks through the
  // cameras only (labels and billboards ask for it every frame, so no search of every component).
  static Camera* main(World& world);
  static Camera* main();
  // The cameras of `world` on active objects (enabled or not), in the order they were made.
  static std::vector<Camera*> all(World& world);

  // Settings: "orthographic", "fieldOfView", "orthographicSize", "near", "far", "cullingMask"
  // (number or list of layers), "depth", "rect": [x, y, w, h], "clear": "color" | "depth" |
  // "nothing", "background": colour, "layerCullDistances": {"9": 2200}.
  void configure(const nlohmann::json& settings) override;

 private:
  Vec3 viewportToEye(const Vec3& viewport) const;
};

}  // namespace engine
