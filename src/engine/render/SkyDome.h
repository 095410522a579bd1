#pragma once
// The sky: a dome round the camera that fades from the horizon's colour up to the zenith's, with
// the sun's disc where the first directional light shines from. It stays centred on the camera
// that draws it, just inside that camera's far plane, so everything in the world stands in
// front of it; the camera's background colour shows only below the horizon's haze.
#include "engine/render/Renderer.h"

namespace engine {

class SkyDome : public Renderer {
  ENGINE_COMPONENT(SkyDome)
 public:
  SkyDome();

  Color zenith = Color::rgb(96, 150, 222);
  Color horizon = Color::rgb(190, 216, 240);
  Color sun = Color::rgb(255, 248, 225);
  float sunSize = 2.5f;  ///< the disc's angular radius (degrees)

  Vec3 drawPosition() const override { return position_; }
  bool drawnBehindEverything() const override { return true; }
  void collect(DrawContext& context) override;
  // Settings: "zenith", "horizon", "sun" (colours), "sunSize" (degrees).
  void configure(const nlohmann::json& settings) override;

 private:
  void build(const Vec3& towardsSun);
  Mesh mesh_;
  Vec3 builtFor_{0, 0, 0};
  Vec3 position_{0, 0, 0};
};

}  // namespace engine
