/*
 * Plays a list of textures over the whole screen, choosing the frame by elapsed time instead of
 * counting repaints, so a slow device skips frames but keeps the speed. start sets the moment from
 * which secondsPlayed, and through it onGUI and playedOnce, measure.
 */
#include "screens/AnimatedGifDrawer.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/Device.h"
#include "engine/gui/Gui.h"

namespace screens {

size_t AnimatedGifDrawer::frameIndex(double seconds) const {
  // An empty list would make the modulo divide by zero, and a negative time does not fit the
  // unsigned index. With 40 frames at 20 a second, 2.5 s gives 50 % 40, frame 10.
  if (gifFrames.empty() || framesPerSecond <= 0 || seconds < 0) return 0;
  return static_cast<size_t>(std::floor(seconds * framesPerSecond)) % gifFrames.size();
}

double AnimatedGifDrawer::secondsPlayed() const { return device().time().timeExact() - startedAt_; }

bool AnimatedGifDrawer::playedOnce() const {
  // A rate of zero or less counts as finished, so that nobody waits for an animation that cannot
  // advance.
  return framesPerSecond <= 0 || secondsPlayed() * framesPerSecond >= static_cast<double>(gifFrames.size());
}

void AnimatedGifDrawer::configure(const nlohmann::json& s) { framesPerSecond = s.value("framesPerSecond", framesPerSecond); }

void AnimatedGifDrawer::start() {
  startedAt_ = device().time().timeExact();
  const auto& s = device().screen();
  videoRect = {0, 0, static_cast<float>(s.width), static_cast<float>(s.height)};
}

void AnimatedGifDrawer::onGUI() {
  if (gifFrames.empty()) return;
  const auto& s = device().screen();
  videoRect = {0, 0, static_cast<float>(s.width), static_cast<float>(s.height)};
  videoGUITexture = gifFrames[frameIndex(secondsPlayed())];
  engine::GUI::drawTexture(videoRect, videoGUITexture);
}

}  // namespace screens
