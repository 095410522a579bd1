// Settings of the smaller render components and the registration of every render type.
#include <nlohmann/json.hpp>

#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/AwakeList.h"
#include "engine/render/Camera.h"
#include "engine/render/ContentValues.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SkyDome.h"
#include "engine/render/StaticBatch.h"
#include "engine/render/TextMesh.h"
#include "engine/render/TrailRenderer.h"

namespace engine {

// Changes only what the settings name. It writes into the material it is given, so the caller must
// pass one that it may change.
void configureMaterial(Material& m, const nlohmann::json& s, const Device& device) {
  if (s.contains("color")) m.color = colorFromJson(s["color"]);
  m.lit = s.value("lit", m.lit);
  m.additive = s.value("additive", m.additive);
  m.name = s.value("material", m.name);
  if (s.contains("texture")) m.texture = textureFromContent(device, s["texture"].get<std::string>());
}

Vec3 Renderer::drawPosition() const { return transform().position(); }

void Renderer::configure(const nlohmann::json& s) {
  // The material may be shared with other renderers, so this one takes its own copy before
  // changing it. The material must not be null here, since it is dereferenced.
  material = std::make_shared<Material>(*material);
  configureMaterial(*material, s, device());
  alwaysCastsShadow = s.value("alwaysCastsShadow", alwaysCastsShadow);
}

void Light::configure(const nlohmann::json& s) {
  // The index becomes the LightType directly, so the order of the names has to follow that enum.
  type = static_cast<LightType>(choiceFromJson(s, "lightType", {"directional", "point"}, static_cast<int>(type)));
  if (s.contains("color")) color = colorFromJson(s["color"]);
  intensity = s.value("intensity", intensity);
  range = s.value("range", range);
}

// The list is the one for the base type, so different kinds of renderer that wake through this
// method share a single order.
void Renderer::awake() { awakeList<Renderer>().add(this); }
Renderer::~Renderer() { awakeList<Renderer>().remove(this); }
std::vector<Renderer*> Renderer::all(World& world) { return awakeList<Renderer>().of(world); }

void Light::awake() { awakeList<Light>().add(this); }
Light::~Light() { awakeList<Light>().remove(this); }
std::vector<Light*> Light::all(World& world) { return awakeList<Light>().of(world); }
// Gives the directional light made first among the enabled ones on active objects, or null when
// there is none.
Light* Light::sun(World& world) {
  return awakeList<Light>().first(world, [](const Light& l) { return l.enabled() && l.type == LightType::Directional; });
}

// Uses the middle of the mesh's bounds, since a mesh need not be centred on its origin: bounds
// from (0, 0, 0) to (2, 4, 2) give the local point (1, 2, 1), which is then taken to the world.
Vec3 MeshRenderer::drawPosition() const {
  if (!mesh) return transform().position();
  auto [lo, hi] = mesh->bounds();
  return transform().transformPoint((lo + hi) * 0.5f);
}

// Half the diagonal of the bounds, taken through the transform: half extents of (3, 4, 0) under an
// identity transform give 5.
float MeshRenderer::castRadius() const {
  if (!mesh) return 0;
  auto [lo, hi] = mesh->bounds();
  return glm::length(transform().transformVector((hi - lo) * 0.5f));
}

void MeshRenderer::collect(DrawContext& context) {
  if (!mesh || mesh->indices.empty()) return;
  // The item holds bare pointers, so the mesh and material must stay in place until the context
  // has been used.
  context.items.push_back({mesh.get(), transform().localToWorldMatrix(), material.get()});
}

void MeshRenderer::configure(const nlohmann::json& s) {
  Renderer::configure(s);
  // An object describes a prism to build, and a string names a ready-made shape. Without the key
  // the present mesh stays.
  if (s.contains("mesh") && s["mesh"].is_object()) {
    const auto& prism = s["mesh"];
    if (!prism.contains("prism") || !prism["prism"].is_array() || prism["prism"].size() < 3)
      throw SceneError("a made mesh is {\"prism\": [[z, y], ...] (three points or more), \"width\", \"topWidth\"}");
    std::vector<Vec2> outline;
    for (const auto& p : prism["prism"]) {
      if (!p.is_array() || p.size() != 2) throw SceneError("a prism's outline point is [z, y]");
      outline.push_back({p[0].get<float>(), p[1].get<float>()});
    }
    const float width = prism.value("width", 1.0f);
    // Without "topWidth" the top takes the width of the base.
    mesh = Mesh::prism(outline, width, prism.value("topWidth", width));
  } else if (s.contains("mesh")) {
    mesh = Mesh::primitive(s["mesh"].get<std::string>());
    if (!mesh) throw SceneError("\"mesh\": \"" + s["mesh"].get<std::string>() + "\" is none of box, cube, plane, cylinder, sphere");
  }
}

// Renderer itself is not added; MeshRenderer is added under its own type.
void registerRenderComponents() {
  ComponentTypes::add<Camera>();
  ComponentTypes::add<Light>();
  ComponentTypes::add<MeshRenderer>();
  ComponentTypes::add<ParticleSystem>();
  ComponentTypes::add<TrailRenderer>();
  ComponentTypes::add<TextMesh>();
  ComponentTypes::add<StaticBatch>();
  ComponentTypes::add<SkyDome>();
}

}  // namespace engine
