/*
 * Turns a grid of height samples into a Bullet height field. setHeights checks the samples, stores
 * them with their lowest and highest value, and reports the change; makeShape and shapeOffset work
 * from that stored state. Shapes share the samples through a pointer to const data instead of
 * copying them.
 */
#include "engine/physics/TerrainCollider.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {
// Bullet reads the heights where they lie: the shape keeps them alive.
struct HeightField : btHeightfieldTerrainShape {
  // The base is initialised before the member, so h->data() is read before h is moved from. The 1
  // picks y as the up axis.
  HeightField(int columns, int rows, std::shared_ptr<const std::vector<float>> h, float lo, float hi)
      : btHeightfieldTerrainShape(columns, rows, h->data(), lo, hi, 1, false), heights(std::move(h)) {}
  std::shared_ptr<const std::vector<float>> heights;
};
}  // namespace

void TerrainCollider::setHeights(int columns, int rows, std::vector<float> heights, Vec2 cellSize) {
  if (columns < 2 || rows < 2) throw std::invalid_argument("a terrain needs at least 2 x 2 height samples");
  if (heights.size() != size_t(columns) * size_t(rows))
    throw std::invalid_argument("a terrain of " + std::to_string(columns) + " x " + std::to_string(rows) +
                                " samples needs as many heights, not " + std::to_string(heights.size()));
  // Negating the comparison also refuses NaN, which `<= 0` would let through.
  if (!(cellSize.x > 0) || !(cellSize.y > 0)) throw std::invalid_argument("terrain cells need a positive size");
  for (float h : heights)
    if (!std::isfinite(h)) throw std::invalid_argument("a terrain height is not a finite number");
  const auto [lo, hi] = std::minmax_element(heights.begin(), heights.end());
  // lo and hi point into heights, so they are read before the vector is moved away.
  minHeight_ = *lo;
  maxHeight_ = *hi;
  columns_ = columns;
  rows_ = rows;
  cellSize_ = cellSize;
  // A fresh vector replaces the old one, so a shape built earlier keeps reading its own samples.
  heights_ = std::make_shared<const std::vector<float>>(std::move(heights));
  shapeChanged();
}

const std::vector<float>& TerrainCollider::heights() const {
  static const std::vector<float> none;
  return heights_ ? *heights_ : none;
}

void TerrainCollider::configure(const nlohmann::json& settings) {
  Collider::configure(settings);
  if (!settings.contains("heights")) return;
  try {
    Vec2 cell{1, 1};
    if (settings.contains("cellSize")) cell = {settings["cellSize"].at(0).get<float>(), settings["cellSize"].at(1).get<float>()};
    setHeights(settings.at("columns").get<int>(), settings.at("rows").get<int>(),
               settings.at("heights").get<std::vector<float>>(), cell);
  } catch (const std::invalid_argument& e) {
    throw SceneError(std::string("TerrainCollider: ") + e.what());
  } catch (const nlohmann::json::exception& e) {
    throw SceneError(std::string("TerrainCollider needs \"columns\", \"rows\" and \"heights\": ") + e.what());
  }
}

std::unique_ptr<btCollisionShape> TerrainCollider::makeShape(const Vec3& scale) const {
  if (!heights_) return nullptr;
  auto field = std::make_unique<HeightField>(columns_, rows_, heights_, minHeight_, maxHeight_);
  // Bullet spaces samples one unit apart, so the cell size goes into the x and z scale; heights
  // take only the object's y scale.
  field->setLocalScaling(btVector3(cellSize_.x * scale.x, scale.y, cellSize_.y * scale.z));
  return field;
}

// With 5 columns, 2 m cells and heights from 1 to 3, the unscaled offset is 4 m along x and 2 m
// up.
Vec3 TerrainCollider::shapeOffset(const Vec3& scale) const {
  // Bullet centres a height field on its bounds; the first sample belongs at the origin.
  return Vec3((columns_ - 1) * cellSize_.x * 0.5f, (minHeight_ + maxHeight_) * 0.5f,
              (rows_ - 1) * cellSize_.y * 0.5f) * scale;
}

}  // namespace engine
