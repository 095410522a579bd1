#include "engine/render/StaticBatch.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"

namespace engine {

namespace {

struct Look {
  bool lit, additive, transparent;
  const Texture* texture;
  int layer;
  int cellX, cellZ;
  auto tie() const { return std::tie(lit, additive, transparent, texture, layer, cellX, cellZ); }
  bool operator<(const Look& o) const { return tie() < o.tie(); }
};

// A part of a batch drawn at every level but the last only when not too small beside the batch:
// the last level is drawn below Mesh::kCoarsestPixels of the batch's radius, where a part under a
// quarter of that radius (a face's eyes, a thumb) covers less than a pixel.
constexpr float kDetailShare = 0.25f;

struct Part {
  const Mesh* mesh;
  Mat4 model;
  Vec4 colour;
  float radius;  ///< of its bounds, in the batch's space
};

struct Batch {
  std::vector<Part> parts;
  std::shared_ptr<Material> material;
};

// The parts merged at each level of detail (see Mesh::level), a coarser level only where it has
// fewer vertices than the one above it.
std::shared_ptr<Mesh> mergedLevels(const std::vector<Part>& parts) {
  const bool closed = std::all_of(parts.begin(), parts.end(), [](const Part& p) { return p.mesh->closed; });
  auto merge = [&](int level, float smallest) {
    auto mesh = std::make_shared<Mesh>();
    mesh->closed = closed;
    for (const Part& p : parts)
      if (p.radius >= smallest) mesh->append(p.mesh->level(level), p.model, p.colour, true);
    return mesh;
  };
  std::shared_ptr<Mesh> full = merge(0, 0);
  const auto [lo, hi] = full->bounds();
  std::shared_ptr<Mesh> coarse = merge(1, 0), coarsest = merge(2, glm::length(hi - lo) * 0.5f * kDetailShare);
  if (coarsest->vertices.size() < coarse->vertices.size() && !coarsest->indices.empty()) {
    coarse->coarser = coarsest;
    full->coarser = coarse;  // even when no rounder than the full one: the levels keep their sizes
  } else if (coarse->vertices.size() < full->vertices.size()) {
    full->coarser = coarse;
  }
  return full;
}

}  // namespace

void StaticBatch::configure(const nlohmann::json& s) {
  if (s.contains("keep")) keep = s["keep"].get<std::vector<std::string>>();
  cellSize = s.value("cellSize", cellSize);
}

void StaticBatch::start() {
  if (built_) return;
  built_ = true;
  GameObject& root = gameObject();
  const Mat4 toRoot = root.transform().worldToLocalMatrix();
  std::map<Look, Batch> batches;

  auto visit = [&](auto&& self, GameObject& go) -> void {
    if (!go.activeInHierarchy()) return;
    if (&go != &root) {
      if (std::find(keep.begin(), keep.end(), go.name()) != keep.end()) return;
      if (go.getComponent<StaticBatch>()) return;
    }
    for (MeshRenderer* r : go.getComponents<MeshRenderer>()) {
      if (!r->enabled() || !r->mesh || r->mesh->indices.empty() || !r->material) continue;
      const Material& m = *r->material;
      const Mat4 model = toRoot * go.transform().localToWorldMatrix();
      Look look{m.lit, m.additive, m.transparent(), m.texture.get(), go.layer(), 0, 0};
      if (cellSize > 0) {
        const Vec3 at = r->drawPosition();
        look.cellX = static_cast<int>(std::floor(at.x / cellSize));
        look.cellZ = static_cast<int>(std::floor(at.z / cellSize));
      }
      Batch& b = batches[look];
      if (!b.material) {
        b.material = std::make_shared<Material>(m);
        b.material->color = {1, 1, 1, 1};
        b.material->name = "static batch";
      }
      const auto [lo, hi] = r->mesh->bounds();
      b.parts.push_back({r->mesh.get(), model, m.color.vec(), glm::length(Vec3(model * Vec4((hi - lo) * 0.5f, 0)))});
      r->setEnabled(false);
      ++merged_;
    }
    for (GameObject* child : go.children()) self(self, *child);
  };
  visit(visit, root);

  for (auto& [look, batch] : batches) {
    GameObject* holder = root.world().createObject("StaticBatch", &root);
    holder->setLayer(look.layer);
    auto* r = holder->addComponent<MeshRenderer>();
    r->mesh = mergedLevels(batch.parts);
    r->material = batch.material;
    ++batches_;
  }
}

}  // namespace engine
