/*
 * Builds a unit-radius sky mesh with its colours baked into the vertices, and hands it to each
 * camera that collects it, moved and scaled to fit. The mesh is kept between frames and rebuilt
 * only when it is empty or the sun's direction has changed, so configuring just empties it and
 * leaves the work to the next collect.
 */
#include "engine/render/SkyDome.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/ContentValues.h"
#include "engine/render/Light.h"

namespace engine {

namespace {
constexpr float kPi = 3.14159265f;
}

SkyDome::SkyDome() { material->lit = false; }

void SkyDome::build(const Vec3& towardsSun) {
  mesh_.clear();
  // The dome: rings from the horizon (a little below it) to the top, coloured by height.
  const int rings = 12, segments = 24;
  auto colourAt = [&](float y) {
    // The power below 1 leaves the horizon's colour quickly: height 0.5 is already about 0.66 of
    // the way to the zenith. Heights below 0 clamp to the pure horizon colour.
    const float t = std::pow(std::clamp(y, 0.0f, 1.0f), 0.6f);
    return glm::mix(horizon.vec(), zenith.vec(), t);
  };
  for (int r = 0; r <= rings; ++r) {
    const float elevation = -0.15f + (kPi / 2 + 0.15f) * static_cast<float>(r) / rings;
    // The last column repeats the first one's position to close the ring, hence 25 vertices to a
    // row.
    for (int s = 0; s <= segments; ++s) {
      const float a = 2 * kPi * static_cast<float>(s) / segments;
      Vertex v;
      v.position = {std::cos(elevation) * std::sin(a), std::sin(elevation), std::cos(elevation) * std::cos(a)};
      v.normal = -v.position;
      v.color = colourAt(v.position.y);
      mesh_.vertices.push_back(v);
    }
  }
  const auto row = static_cast<uint32_t>(segments + 1);
  for (uint32_t r = 0; r < static_cast<uint32_t>(rings); ++r)
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
      const uint32_t a = r * row + s, b = a + row;
      mesh_.indices.insert(mesh_.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
  // The sun's disc, a fan just inside the dome.
  if (towardsSun.y > -0.1f) {
    const Vec3 c = glm::normalize(towardsSun);
    // A sun almost straight overhead is nearly parallel to the Y axis, and that cross product
    // would be close to zero, so the X axis stands in.
    const Vec3 side = glm::normalize(std::abs(c.y) > 0.99f ? glm::cross(c, Vec3(1, 0, 0)) : glm::cross(c, Vec3(0, 1, 0)));
    const Vec3 up = glm::cross(side, c);
    const float radius = std::tan(glm::radians(sunSize));
    const auto centre = static_cast<uint32_t>(mesh_.vertices.size());
    Vertex v;
    v.position = c * 0.98f;
    v.color = sun.vec();
    mesh_.vertices.push_back(v);
    const int n = 20;
    for (int i = 0; i <= n; ++i) {
      const float a = 2 * kPi * static_cast<float>(i) / n;
      v.position = (c + (side * std::cos(a) + up * std::sin(a)) * radius) * 0.98f;
      mesh_.vertices.push_back(v);
      // Rim vertex i sits at centre + 1 + i, so each triangle joins the rim vertex just added to
      // the one before it.
      if (i > 0) mesh_.indices.insert(mesh_.indices.end(), {centre, centre + static_cast<uint32_t>(i), centre + static_cast<uint32_t>(i) + 1});
    }
  }
  mesh_.changed();
  builtFor_ = towardsSun;
}

void SkyDome::collect(DrawContext& ctx) {
  // Without a sun this straight-down direction stays, which build() gives no disc.
  Vec3 towardsSun{0, -1, 0};
  if (const Light* sun = Light::sun(device().world())) towardsSun = -sun->transform().forward();
  if (mesh_.indices.empty() || glm::distance(towardsSun, builtFor_) > 1e-4f) build(towardsSun);
  position_ = ctx.cameraPosition;
  const float radius = ctx.camera.farClipPlane * 0.9f;
  Mat4 model = glm::translate(Mat4(1.0f), ctx.cameraPosition);
  model = glm::scale(model, Vec3(radius));
  material->color = {1, 1, 1, 1};
  // The item only points at this component's mesh and material, so both must outlive the drawing.
  ctx.items.push_back({&mesh_, model, material.get()});
}

void SkyDome::configure(const nlohmann::json& s) {
  Renderer::configure(s);
  material->lit = false;
  if (s.contains("zenith")) zenith = colorFromJson(s["zenith"]);
  if (s.contains("horizon")) horizon = colorFromJson(s["horizon"]);
  if (s.contains("sun")) sun = colorFromJson(s["sun"]);
  sunSize = s.value("sunSize", sunSize);
  mesh_.clear();
}

}  // namespace engine
