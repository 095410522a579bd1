#pragma once
// How our panels and pop-ups appear and go: opacity moves by a rate per second (frame or step
// length × rate) and the group takes touches only while fully shown. Going away stops the
// touches at once, so a pop-up that is leaving cannot be pressed twice.
#include "engine/gui/CanvasGroup.h"

namespace screens {

struct CanvasFade {
  static constexpr float kFadeInPerSecond = 6.5f;   ///< pop-ups and panels: about 0.15 s to show
  static constexpr float kFadeOutPerSecond = 8.0f;  ///< about 0.125 s to go

  static void takeInput(engine::CanvasGroup& g, bool on) {
    g.interactable = on;
    g.blocksRaycasts = on;
  }
  static bool takesInput(const engine::CanvasGroup& g) { return g.interactable && g.blocksRaycasts; }

  // One step towards fully shown: opacity rises until it reaches 1, then the group takes input.
  static void fadeIn(engine::CanvasGroup& g, float seconds, float perSecond = kFadeInPerSecond) {
    if (g.alpha < 1) g.alpha += seconds * perSecond;
    if (g.alpha >= 1) {
      g.alpha = 1;
      takeInput(g, true);
    }
  }
  // One step towards hidden: no input from now on; opacity falls until it is 0.
  static void fadeOut(engine::CanvasGroup& g, float seconds, float perSecond = kFadeOutPerSecond) {
    takeInput(g, false);
    if (g.alpha > 0) g.alpha -= seconds * perSecond;
    if (g.alpha <= 0) g.alpha = 0;
  }
  static void fade(engine::CanvasGroup& g, bool shown, float seconds) {
    if (shown) fadeIn(g, seconds);
    else fadeOut(g, seconds);
  }
  // Fully shown and taking input now.
  static void showNow(engine::CanvasGroup& g) {
    g.alpha = 1;
    takeInput(g, true);
  }
};

}  // namespace screens
