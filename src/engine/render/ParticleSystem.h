#pragma once
// A particle emitter (smoke, dust, sparks): while emitting it releases rateOverTime particles per
// second from its object's position into a cone around its forward axis; each particle lives
// startLifetime seconds, moves at startSpeed (units/s) under gravity × gravityModifier, grows from
// startSize to endSize and fades out. Particles live in world space, so a moving emitter leaves
// them behind. Simulated on the CPU every frame, headless devices included; drawn as quads
// facing the camera, tinted by the material colour.
#include <random>
#include <vector>

#include "engine/render/Renderer.h"

namespace engine {

class ParticleSystem : public Renderer {
  ENGINE_COMPONENT(ParticleSystem)
 public:
  ParticleSystem();

  bool emitting = true;      ///< the emission switch
  float rateOverTime = 20;   ///< particles per second
  float startLifetime = 1.5f;  ///< seconds
  float startSpeed = 1;      ///< units per second
  float startSize = 0.3f, endSize = 0.8f;  ///< world units
  float coneAngle = 15;      ///< half angle of the emission cone (degrees)
  float gravityModifier = 0;
  int maxParticles = 500;

  void play() { emitting = true; }
  void stop() { emitting = false; }  ///< stops emitting; live particles run out
  void clear() { particles_.clear(); }
  bool isEmitting() const { return emitting && isActiveAndEnabled(); }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  // Advances the simulation by `seconds` (update() does this with the frame length).
  void simulate(float seconds);

  void update() override;
  void collect(DrawContext& context) override;
  // Settings: "emitting", "rate", "lifetime", "speed", "size", "endSize", "coneAngle",
  // "gravity", "maxParticles", plus the material's settings.
  void configure(const nlohmann::json& settings) override;

 private:
  struct Particle {
    Vec3 position, velocity;
    float age, lifetime;
  };
  std::vector<Particle> particles_;
  float pending_ = 0;  // fraction of a particle owed by the emission rate
  std::minstd_rand rng_;
  Mesh mesh_;
};

}  // namespace engine
