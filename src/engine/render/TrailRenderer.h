#pragma once
// A ribbon left behind a moving object (skid marks, footprints): the object's position is
// recorded every frame, and each point stays for `time` seconds. A time of 0 or less means no
// trail: the recorded points are dropped and none are added. The ribbon faces the camera (or,
// aligned to the ground, lies flat like a skid mark) and narrows from startWidth at the object to
// endWidth at its oldest point.
#include <deque>

#include "engine/render/Renderer.h"

namespace engine {

class TrailRenderer : public Renderer {
  ENGINE_COMPONENT(TrailRenderer)
 public:
  TrailRenderer();

  float time = 5;               ///< seconds a point stays
  float startWidth = 0.2f, endWidth = 0.2f;  ///< world units
  float minVertexDistance = 0.1f;  ///< world units between recorded points
  bool emitting = true;
  bool alongGround = false;  ///< lies flat (facing up) instead of facing the camera

  int positionCount() const { return static_cast<int>(points_.size()); }
  void clear() { points_.clear(); }

  void lateUpdate() override;
  void collect(DrawContext& context) override;
  // Settings: "time", "startWidth", "endWidth", "minVertexDistance", "emitting", "alignment":
  // "view" | "ground", material settings.
  void configure(const nlohmann::json& settings) override;

 private:
  struct Point {
    Vec3 position;
    double at;
  };
  std::deque<Point> points_;
  Mesh mesh_;
};

}  // namespace engine
