#pragma once
// Ground from a grid of heights (a height field). The grid lies in the object's x-z plane with
// its first sample at the object's origin: sample (column c, row r) sits at
// (c * cellSize.x, heights[r * columns + c], r * cellSize.y), all in metres and scaled with the
// object. Between samples the ground is two triangles per cell. Static only, like MeshCollider.
#include <memory>
#include <vector>

#include "engine/physics/Collider.h"

namespace engine {

class TerrainCollider : public Collider {
  ENGINE_COMPONENT(TerrainCollider)
 public:
  // Throws std::invalid_argument unless columns and rows are at least 2, heights holds
  // columns * rows finite values and both cell sizes are positive.
  void setHeights(int columns, int rows, std::vector<float> heights, Vec2 cellSize = {1, 1});
  int columns() const { return columns_; }
  int rows() const { return rows_; }
  Vec2 cellSize() const { return cellSize_; }
  const std::vector<float>& heights() const;
  // Settings: "columns", "rows", "heights": [...], "cellSize": [x, z].
  void configure(const nlohmann::json& settings) override;

 protected:
  std::unique_ptr<btCollisionShape> makeShape(const Vec3& scale) const override;
  Vec3 shapeOffset(const Vec3& scale) const override;
  bool movable() const override { return false; }

 private:
  int columns_ = 0, rows_ = 0;
  Vec2 cellSize_{1, 1};
  float minHeight_ = 0, maxHeight_ = 0;
  std::shared_ptr<const std::vector<float>> heights_;
};

}  // namespace engine
