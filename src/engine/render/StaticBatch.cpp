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

struct Batch {
  std::shared_ptr<Mesh> mesh = std::make_shared<Mesh>();
  std::shared_ptr<Mesh> coarser = std::make_shared<Mesh>();  ///< of the parts' coarser copies
  bool anyCoarser = false;
  std::shared_ptr<Material> material;
};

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
      b.mesh->append(*r->mesh, model, m.color.vec(), true);
      b.coarser->append(r->mesh->coarser ? *r->mesh->coarser : *r->mesh, model, m.color.vec(), true);
      b.anyCoarser = b.anyCoarser || r->mesh->coarser;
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
    if (batch.anyCoarser) batch.mesh->coarser = batch.coarser;
    batch.mesh->changed();
    r->mesh = batch.mesh;
    r->material = batch.material;
    ++batches_;
  }
}

}  // namespace engine
