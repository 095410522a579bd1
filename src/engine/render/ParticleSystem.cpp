/*
 * Simulates particles thrown from a cone and draws them as quads turned to the camera. update()
 * passes the frame's time to simulate(), which ages, moves and removes particles before emitting
 * new ones; collect() then rebuilds one mesh from the same list for the camera in its context.
 * Particles live in world space, so moving the emitter leaves those in flight alone. The draw item
 * points at this component's own mesh, which the next collect() overwrites.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"

namespace engine {

namespace {
// A soft puff: white, its alpha a few overlapping round blots that fade out towards the edge, so
// a stream of particles reads as smoke or dust rather than as a row of dots.
std::shared_ptr<Texture> softSpot() {
  // Built on the first call and shared by every particle system after that.
  static const auto tex = [] {
    const int n = 64;
    Bitmap img(n, n, Color{1, 1, 1, 0});
    const float blots[][3] = {{0, 0, 0.62f}, {-0.32f, 0.18f, 0.42f}, {0.3f, 0.22f, 0.4f}, {0.08f, -0.34f, 0.4f},
                              {-0.22f, -0.26f, 0.34f}};
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const float px = (x + 0.5f) / n * 2 - 1, py = (y + 0.5f) / n * 2 - 1;
        float a = 0;
        for (const auto& b : blots) {
          // Distance in units of the blot's radius: halfway out, d = 0.5 gives alpha 0.75. Taking
          // the largest value keeps overlaps from adding up.
          const float d = std::hypot(px - b[0], py - b[1]) / b[2];
          a = std::max(a, std::clamp(1 - d * d, 0.0f, 1.0f));
        }
        const float edge = std::clamp(1 - std::hypot(px, py), 0.0f, 1.0f);  // nothing at the quad's rim
        // Full strength up to two thirds of the way out, then a linear fade; at distance 0.9, edge
        // is 0.1 and the factor 0.3.
        img.setPixel(x, y, {1, 1, 1, a * std::min(1.0f, edge * 3) * 0.85f});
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
  // Expired particles go before emission, so their places under the cap are free in this same
  // step.
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
  if (!isEmitting() || rateOverTime <= 0) {
    pending_ = 0;
    return;
  }
  // The quality settings may make fewer of every emitter's particles.
  const RenderSystem* render = device().subsystem<RenderSystem>();
  const float share = render ? std::clamp(render->particleShare, 0.0f, 1.0f) : 1.0f;
  const int most = static_cast<int>(std::ceil(static_cast<float>(maxParticles) * share));
  // The fraction carries over between steps: a rate of 30 at 1/60 s adds 0.5, one particle every
  // second step.
  pending_ += rateOverTime * share * dt;
  const Vec3 origin = transform().position();
  const Quat rot = transform().rotation();
  std::uniform_real_distribution<float> unit(0, 1);
  while (pending_ >= 1 && static_cast<int>(particles_.size()) < most) {
    pending_ -= 1;
    // A direction inside the cone around forward, evenly over the cone's cap.
    const float cosMax = std::cos(glm::radians(coneAngle));
    // Equal slices of z cover equal areas of a sphere, so a uniform z gives an even spread.
    // coneAngle is measured from the axis: 60 degrees gives z from 0.5 to 1.
    const float z = 1 - unit(rng_) * (1 - cosMax);
    const float r = std::sqrt(std::max(0.0f, 1 - z * z));
    const float phi = unit(rng_) * 6.2831853f;
    const Vec3 dir = rot * Vec3(r * std::cos(phi), r * std::sin(phi), z);
    particles_.push_back({origin, dir * startSpeed, 0, startLifetime});
  }
  // Otherwise the backlog would burst out once places came free.
  if (pending_ >= 1) pending_ = 0;  // full: drop what did not fit
}

void ParticleSystem::collect(DrawContext& ctx) {
  mesh_.clear();
  if (particles_.empty()) return;
  // Far particles first, so see-through quads cover each other in order.
  std::vector<const Particle*> order;
  order.reserve(particles_.size());
  for (const auto& p : particles_) order.push_back(&p);
  // Orders by depth along the view direction, not by distance from the camera.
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
  // The vertices are already in world space, hence the identity matrix.
  ctx.items.push_back({&mesh_, Mat4(1.0f), material.get()});
}

// A missing key keeps the field's current value.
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
