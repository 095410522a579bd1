#pragma once
// Draws a mesh (a primitive or one made in code) with the object's transform and a material.
#include <memory>

#include "engine/render/Renderer.h"

namespace engine {

class MeshRenderer : public Renderer {
  ENGINE_COMPONENT(MeshRenderer)
 public:
  std::shared_ptr<Mesh> mesh;

  Vec3 drawPosition() const override;
  float castRadius() const override;
  void collect(DrawContext& context) override;
  // Settings: "mesh": "box" | "plane" | "cylinder" | "sphere", or a prism {"prism": [[z, y], ...],
  // "width": w, "topWidth": w} (see Mesh::prism), plus the material's settings.
  void configure(const nlohmann::json& settings) override;
};

}  // namespace engine
