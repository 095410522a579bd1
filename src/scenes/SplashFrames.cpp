/*
 * Paints the frames of a looping splash animation: a glowing car circling a flat ellipse on a dusk
 * road, trailing tyre marks and smoke. The backdrop is painted once and copied for each frame.
 * Everything that moves is worked out from that frame's angle alone, so no frame depends on the
 * one before, and the last leads back into the first.
 */
#include "scenes/SplashFrames.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace scenes {

namespace {

constexpr float kTwoPi = 6.28318530718f;

engine::Color mix(engine::Color a, engine::Color b, float t) {
  // The backdrop relies on this clamp: its road share passes 1 from six rows beyond the horizon,
  // and the colour must then stay plain road.
  t = std::clamp(t, 0.0f, 1.0f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}

// Lays `c` over the pixel with the share `alpha`.
void blend(engine::Bitmap& b, int x, int y, engine::Color c, float alpha) {
  // Spots may reach past the picture's edge; their outside pixels are dropped here.
  if (x < 0 || y < 0 || x >= b.width || y >= b.height || alpha <= 0) return;
  const auto p = b.pixel(x, y);
  const engine::Color under{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1};
  b.setPixel(x, y, mix(under, c, alpha));
}

// A soft round spot.
void spot(engine::Bitmap& b, float cx, float cy, float radius, engine::Color c, float strength) {
  for (int y = static_cast<int>(cy - radius) - 1; y <= static_cast<int>(cy + radius) + 1; ++y)
    for (int x = static_cast<int>(cx - radius) - 1; x <= static_cast<int>(cx + radius) + 1; ++x) {
      const float d = std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy) / radius;
      // Fades with the square of the distance: halfway out, three quarters of the strength is
      // left.
      if (d < 1) blend(b, x, y, c, strength * (1 - d * d));
    }
}

}  // namespace

std::vector<std::shared_ptr<engine::Texture>> SplashFrames::make(int frames) {
  const engine::Color skyTop{0.03f, 0.04f, 0.09f, 1}, skyLow{0.30f, 0.14f, 0.10f, 1}, road{0.07f, 0.07f, 0.09f, 1};
  const engine::Color glow{0.96f, 0.62f, 0.12f, 1}, smoke{0.85f, 0.86f, 0.90f, 1}, lamp{1.0f, 0.95f, 0.75f, 1};
  // The ellipse's nearest point to the horizon is at 0.76 - 0.12 = 0.64 of the height, past the
  // horizon's 0.55, so the car stays on the road.
  const float horizon = kHeight * 0.55f, cx = kWidth * 0.5f, cy = kHeight * 0.76f, rx = kWidth * 0.30f, ry = kHeight * 0.12f;
  // The backdrop, the same in every frame.
  engine::Bitmap backdrop(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    const auto fy = static_cast<float>(y);
    const engine::Color c = fy < horizon ? mix(skyTop, skyLow, std::pow(fy / horizon, 2.2f)) : mix(skyLow, road, (fy - horizon) / 6);
    for (int x = 0; x < kWidth; ++x) backdrop.setPixel(x, y, c);
  }
  std::vector<std::shared_ptr<engine::Texture>> out;
  for (int f = 0; f < frames; ++f) {
    engine::Bitmap b = backdrop;
    // With 12 frames, frame 3 is a quarter turn. A frame at f = frames would repeat frame 0, so
    // the loop stops before it.
    const float at = kTwoPi * static_cast<float>(f) / static_cast<float>(frames);
    // The tyre marks: the last part of the loop, brighter where the car just was.
    for (int k = 0; k < 160; ++k) {
      // The marks reach three quarters of a turn back: step 80 lies 0.375 of a turn behind at half
      // the brightness.
      const float back = 0.75f * kTwoPi * static_cast<float>(k) / 160;
      const float a = at - back, fade = 1 - static_cast<float>(k) / 160;
      for (float side : {-2.5f, 2.5f}) {
        const float x = cx + rx * std::cos(a) + side * std::cos(a), y = cy + ry * std::sin(a) + side * 0.3f * std::sin(a);
        blend(b, static_cast<int>(x), static_cast<int>(y), glow, 0.85f * fade);
      }
    }
    // Smoke puffs drifting up behind the car.
    for (int k = 1; k <= 6; ++k) {
      // Each puff is older than the last, so it is further behind, larger and fainter: the sixth
      // trails by 1.08 radians with radius 12.6 and strength 0.058.
      const float a = at - 0.18f * static_cast<float>(k);
      spot(b, cx + rx * std::cos(a), cy + ry * std::sin(a) - 2.2f * static_cast<float>(k), 3 + 1.6f * static_cast<float>(k),
           smoke, 0.35f / static_cast<float>(k));
    }
    // The car: its body and its headlights ahead along the loop.
    const float x = cx + rx * std::cos(at), y = cy + ry * std::sin(at);
    // The direction of travel, the derivative of the car's position. Dividing by its length keeps
    // the headlights' glow 9 pixels ahead wherever the car is on the ellipse.
    const float tx = -rx * std::sin(at), ty = ry * std::cos(at), tl = std::hypot(tx, ty);
    spot(b, x, y, 4.5f, glow, 1);
    spot(b, x, y, 2, lamp, 1);
    spot(b, x + 9 * tx / tl, y + 9 * ty / tl, 6, lamp, 0.35f);
    out.push_back(std::make_shared<engine::Texture>(std::move(b), "splash " + std::to_string(f)));
  }
  return out;
}

}  // namespace scenes
