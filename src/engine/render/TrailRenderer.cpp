/*
 * Records where the object has been and draws the path as a strip of quads. lateUpdate drops
 * expired points and adds new ones at the back of the queue, so the times run from oldest to
 * newest and expiry need only look at the front. collect rebuilds the mesh from those points on
 * each call, since width, fading and the camera's direction change even when the points don't.
 */
#include "engine/render/TrailRenderer.h"

#include <nlohmann/json.hpp>

#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/render/ContentValues.h"

namespace engine {

TrailRenderer::TrailRenderer() {
  material->lit = false;
  material->color = {0.1f, 0.1f, 0.1f, 0.8f};
}

void TrailRenderer::lateUpdate() {
  const double now = device().time().timeExact();
  if (time <= 0) {
    points_.clear();
    return;
  }
  while (!points_.empty() && now - points_.front().at > time) points_.pop_front();
  // Comes after the expiry, so a trail that has stopped emitting still runs out.
  if (!emitting) return;
  const Vec3 p = transform().position();
  // The distance is measured from the last recorded point, not from the last frame, so slow
  // movement adds up until it earns a point.
  if (points_.empty() || glm::distance(points_.back().position, p) >= minVertexDistance) points_.push_back({p, now});
  else points_.back().at = now;  // standing still keeps the newest point fresh
}

void TrailRenderer::collect(DrawContext& ctx) {
  mesh_.clear();
  if (points_.size() < 2) return;
  const double now = device().time().timeExact();
  for (size_t i = 0; i + 1 < points_.size(); ++i) {
    const Point &a = points_[i], &b = points_[i + 1];
    const Vec3 along = b.position - a.position;
    const Vec3 facing = alongGround ? Vec3(0, -1, 0) : ctx.cameraForward;
    Vec3 side = glm::cross(along, facing);
    // A segment of no length, or one running straight along the facing direction, has no sideways
    // direction; normalizing it would divide by zero.
    if (glm::length(side) < 1e-6f) continue;
    side = glm::normalize(side);
    auto width = [&](const Point& p) {
      // With time 5, a point 2.5 seconds old has t = 0.5, so widths of 0.2 to 0 give 0.1 there.
      const float t = time > 0 ? static_cast<float>((now - p.at) / time) : 1;  // 0 new .. 1 old
      return startWidth + (endWidth - startWidth) * t;
    };
    // Fades with age: 1 second out of 5 leaves an alpha of 0.8.
    auto alpha = [&](const Point& p) { return 1.0f - static_cast<float>((now - p.at) / time); };
    const Vec3 sa = side * (width(a) * 0.5f), sb = side * (width(b) * 0.5f);
    const Vec3 n = -facing;
    const Vec4 ca{1, 1, 1, alpha(a)}, cb{1, 1, 1, alpha(b)};
    mesh_.addQuad({a.position - sa, n, {0, 0}, ca}, {b.position - sb, n, {1, 0}, cb}, {b.position + sb, n, {1, 1}, cb},
                  {a.position + sa, n, {0, 1}, ca});
  }
  // The points are already in world space, hence the identity matrix; the object's own transform
  // would move them twice.
  if (!mesh_.indices.empty()) ctx.items.push_back({&mesh_, Mat4(1.0f), material.get()});
}

void TrailRenderer::configure(const nlohmann::json& s) {
  Renderer::configure(s);
  time = s.value("time", time);
  startWidth = s.value("startWidth", startWidth);
  endWidth = s.value("endWidth", endWidth);
  minVertexDistance = s.value("minVertexDistance", minVertexDistance);
  emitting = s.value("emitting", emitting);
  alongGround = choiceFromJson(s, "alignment", {"view", "ground"}, alongGround ? 1 : 0) == 1;
}

}  // namespace engine
