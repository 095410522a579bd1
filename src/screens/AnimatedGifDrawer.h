#pragma once
// An animation drawn over the whole screen with the immediate-mode GUI (the splash): frame
// floor(t × framesPerSecond) modulo the number of frames, t the seconds since it started, on
// every repaint. The rectangle is the whole screen, taken again on each pass.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/gui/Rect.h"
#include "engine/render/Texture.h"

namespace screens {

class AnimatedGifDrawer : public engine::Component {
  ENGINE_COMPONENT(AnimatedGifDrawer)
 public:
  std::shared_ptr<engine::Texture> videoGUITexture;  ///< the frame drawn last
  int framesPerSecond = 20;
  std::vector<std::shared_ptr<engine::Texture>> gifFrames;
  engine::Rect videoRect;

  // The frame shown `seconds` after the start.
  size_t frameIndex(double seconds) const;
  double secondsPlayed() const;
  // The animation has been through all its frames once.
  bool playedOnce() const;

  // Settings: "framesPerSecond".
  void configure(const nlohmann::json& settings) override;
  void start() override;
  void onGUI() override;

 private:
  double startedAt_ = 0;
};

}  // namespace screens
