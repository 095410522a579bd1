#pragma once
// The base of every component that draws in the world (meshes, particles, trails, 3-D text).
// Each camera asks the visible renderers for their draw items.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

class Camera;

struct DrawItem {
  const Mesh* mesh = nullptr;
  Mat4 model{1.0f};
  const Material* material = nullptr;
  uintptr_t glTexture = 0;  ///< a GL texture to use instead of the material's (the font atlas)
};

struct DrawContext {
  const Camera& camera;
  Vec3 cameraPosition;
  Vec3 cameraRight, cameraUp, cameraForward;
  std::vector<DrawItem>& items;
};

class Renderer : public Component {
 public:
  std::shared_ptr<Material> material = std::make_shared<Material>();
  // Casts a shadow even when smaller than the shadow pass's smallest caster: the parts of a
  // person (limbs, head) are each that small, and without them only the torso's shadow shows,
  // floating beside the feet. Content key "alwaysCastsShadow".
  bool alwaysCastsShadow = false;

  // World position used for distance culling and see-through ordering.
  virtual Vec3 drawPosition() const;
  // How far from drawPosition what it draws may reach (world units): a large mesh whose middle
  // is off the shadow map still casts onto it, and the smallest parts cast no shadow; the draw
  // distance counts to its edge.
  virtual float castRadius() const { return 0; }
  // Drawn after every other solid thing, so that only the pixels nothing else covers are shaded
  // (the sky round the camera).
  virtual bool drawnBehindEverything() const { return false; }
  virtual void collect(DrawContext& context) = 0;
  void configure(const nlohmann::json& settings) override;

  ~Renderer() override;
  void awake() override;  // a kind of renderer that wakes too calls this first
  // The renderers of `world` on active objects (enabled or not), in the order they were made:
  // what each pass looks through rather than searching every component.
  static std::vector<Renderer*> all(World& world);
};

}  // namespace engine
