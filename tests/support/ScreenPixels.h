#pragma once
// Counting what a screenshot shows: the pixels of a region near a colour.
#include <array>
#include <cstdlib>

#include "engine/render/Texture.h"

namespace testdisplay {

// Pixels of the region [x0, x1) x [y0, y1) whose red, green and blue are each within
// `tolerance` of `rgb`.
inline int pixelsNear(const engine::Bitmap& b, int x0, int y0, int x1, int y1, std::array<int, 3> rgb,
                      int tolerance = 40) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const auto p = b.pixel(x, y);
      n += std::abs(p[0] - rgb[0]) < tolerance && std::abs(p[1] - rgb[1]) < tolerance && std::abs(p[2] - rgb[2]) < tolerance;
    }
  return n;
}

}  // namespace testdisplay
