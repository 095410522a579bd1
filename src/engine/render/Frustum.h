#pragma once
// The space a view-projection matrix draws, as six planes (left, right, bottom, top, near, far)
// facing inwards, for the renderer's culling: a thing whose bounding sphere lies wholly outside
// one plane cannot cover a pixel. Works for perspective and orthographic projections (the sun's
// shadow map is one).
#include <array>

#include "engine/core/Math.h"

namespace engine {

class Frustum {
 public:
  // The planes of clip space (-w <= x, y, z <= w) taken back into the matrix's input space.
  explicit Frustum(const Mat4& viewProjection) {
    const Mat4 t = glm::transpose(viewProjection);  // t[i] is row i of the matrix
    planes_ = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    for (Vec4& p : planes_) p /= glm::length(Vec3(p));
  }

  // False only when the sphere lies wholly outside (it may still be outside near a corner).
  bool intersectsSphere(const Vec3& centre, float radius) const {
    for (const Vec4& p : planes_)
      if (glm::dot(Vec3(p), centre) + p.w < -radius) return false;
    return true;
  }

 private:
  std::array<Vec4, 6> planes_;
};

}  // namespace engine
