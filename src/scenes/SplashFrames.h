#pragma once
// The splash's frames, drawn in code: a car drifting a loop on a night road, its tyre marks
// glowing behind it, the sky warming at the horizon. Small pictures, stretched to the screen.
#include <memory>
#include <vector>

#include "engine/render/Texture.h"

namespace scenes {

struct SplashFrames {
  static constexpr int kWidth = 256, kHeight = 144;  ///< px
  static constexpr int kFrames = 40;                 ///< 2 s at 20 frames a second

  static std::vector<std::shared_ptr<engine::Texture>> make(int frames = kFrames);
};

}  // namespace scenes
