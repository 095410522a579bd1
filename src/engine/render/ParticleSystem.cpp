#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"

namespace engine {

namespace {
// A soft round spot: white, alpha falling from the centre to the edge.
std::shared_ptr<Texture> softSpot() {
  static const auto tex = [] {
    const int n = 32;
    Bitmap img(n, n, Color{1, 1, 1, 0});
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
        const float a = std::clamp(1 - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
        img.setPixel(x, y, {1, 1, 1, a * a});
      }
    return std::make_shared<Texture>(std::move(img), "particle");
  }();
  return tex;
}
}  // namespace

ParticleSystem::ParticleSystem() {
  material->lit = false;
  material->color = {1, 1, 1, 0.6f};
  material->texture = softSpot();
}

void ParticleSystem::update() { simulate(device().time().deltaTime()); }

void ParticleSystem::simulate(float dt) {
  if (dt <= 0) return;
  const Vec3 gravity{0, -9.81f * gravityModifier, 0};
  for (auto& p : particles_) {
    p.age += dt;
    p.velocity += gravity * dt;
    p.position += p.velocity * dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
  if (!isEmitting() || rateOverTime <= 0) {
    pending_ = 0;
    return;
  }
  pending_ += rateOverTime * dt;
  const Vec3 origin = transform().position();
  const Quat rot = transform().rotation();
  std::uniform_real_distribution<float> unit(0, 1);
  while (pending_ >= 1 && static_cast<int>(particles_.size()) < maxParticles) {
    pending_ -= 1;
    // A direction inside the cone around forward, evenly over the cone's cap.
    const float cosMax = std::cos(glm::radians(coneAngle));
    const float z = 1 - unit(rng_) * (1 - cosMax);
    const float r = std::sqrt(std::max(0.0f, 1 - z * z));
    const float phi = unit(rng_) * 6.2831853f;
    const Vec3 dir = rot * Vec3(r * std::cos(phi), r * std::sin(phi), z);
    particles_.push_back({origin, dir * startSpeed, 0, startLifetime});
  }
  if (pending_ >= 1) pending_ = 0;  // full: drop what did not fit
}

void ParticleSystem::collect(DrawContext& ctx) {
  mesh_.clear();
  if (particles_.empty()) return;
  // Far particles first, so see-through quads cover each other in order.
  std::vector<const Particle*> order;
  order.reserve(particles_.size());
  for (const auto& p : particles_) order.push_back(&p);
  std::sort(order.begin(), order.end(), [&](const Particle* a, const Particle* b) {
    return glm::dot(a->position - ctx.cameraPosition, ctx.cameraForward) >
           glm::dot(b->position - ctx.cameraPosition, ctx.cameraForward);
  });
  for (const Particle* p : order) {
    const float t = p->lifetime > 0 ? p->age / p->lifetime : 1;
    const float half = (startSize + (endSize - startSize) * t) * 0.5f;
    const Vec4 color{1, 1, 1, 1 - t};
    const Vec3 r = ctx.cameraRight * half, u = ctx.cameraUp * half;
    const Vec3 n = -ctx.cameraForward;
    mesh_.addQuad({p->position - r - u, n, {0, 0}, color}, {p->position + r - u, n, {1, 0}, color},
                  {p->position + r + u, n, {1, 1}, color}, {p->position - r + u, n, {0, 1}, color});
  }
  ctx.items.push_back({&mesh_, Mat4(1.0f), material.get()});
}

void ParticleSystem::configure(const nlohmann::json& s) {
  Renderer::configure(s);
  emitting = s.value("emitting", emitting);
  rateOverTime = s.value("rate", rateOverTime);
  startLifetime = s.value("lifetime", startLifetime);
  startSpeed = s.value("speed", startSpeed);
  startSize = s.value("size", startSize);
  endSize = s.value("endSize", endSize);
  coneAngle = s.value("coneAngle", coneAngle);
  gravityModifier = s.value("gravity", gravityModifier);
  maxParticles = s.value("maxParticles", maxParticles);
}

}  // namespace engine
