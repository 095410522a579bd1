#pragma once
// Merges the meshes below an object that never move against it into a few meshes, one for each
// look (lit or not, additive, see-through, texture, layer) and, given a cell size, each cell of
// the ground: a building of forty boxes or a car's body of thirty parts costs one draw call
// instead of forty. Runs once, when the object starts.
//
// The merged meshes are drawn by new children of the object named "StaticBatch" (appended, so
// the other children keep their places); each part's colour moves into its vertices, and a merged
// mesh gets coarser levels of detail made of its round parts' coarser copies, the last one without
// the parts under a quarter of the batch's radius (see Mesh::level). The merged
// parts' renderers are switched off but stay, so content and code still find them. Left apart:
// objects inactive or renderers off at the start (they draw themselves when switched on), parts
// named in "keep" and everything below them (a car's paint, which the shop recolours), and
// everything below another StaticBatch (which merges its own, e.g. a wheel that turns).
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

class StaticBatch : public Component {
  ENGINE_COMPONENT(StaticBatch)
 public:
  std::vector<std::string> keep;  ///< names of parts left apart
  float cellSize = 0;             ///< world units of a ground cell (x and z); 0 = one cell

  int mergedParts() const { return merged_; }
  int batches() const { return batches_; }

  void start() override;
  // Settings: "keep": [names], "cellSize".
  void configure(const nlohmann::json& settings) override;

 private:
  int merged_ = 0, batches_ = 0;
  bool built_ = false;
};

}  // namespace engine
