#pragma once
// The loading screens: the full-screen one that covers the game while the account link or a
// payment waits for a server, and the small indicator of the town, which follows the device's
// screens::TownState. One per device (a second copy destroys its own object).
//
//   screens::LoadingUIManager::showIAPLoadingScreen(device);   // covers the game at once
//   screens::LoadingUIManager::hideIAPLoadingScreen(device);   // fades out over the next steps
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class CanvasGroup;
class Device;
class Image;
class Text;
}  // namespace engine

namespace screens {

class LoadingUIManager : public engine::Component {
  ENGINE_COMPONENT(LoadingUIManager)
 public:
  static constexpr float kSpinnerDegreesPerSecond = 60;
  static constexpr float kHidePerSecond = 6;  ///< opacity lost per second while hiding

  // Scene references.
  engine::Ref<engine::Text> pleaseWaitText;
  engine::Ref<engine::CanvasGroup> LoadingFullScreenCanvas;
  engine::Ref<engine::CanvasGroup> loadingSmallDashboard;
  engine::Ref<engine::Image> loadingFullScreenImage;
  engine::Ref<engine::Image> loadingSmallDashboardImage;

  void awake() override;
  void start() override;
  void fixedUpdate() override;

  void showIAPLoadingScreen();
  void hideIAPLoadingScreen();
  // The same on the device's manager; nothing when the scene has none.
  static void showIAPLoadingScreen(engine::Device& device);
  static void hideIAPLoadingScreen(engine::Device& device);
  static LoadingUIManager* instance(engine::Device& device);

  // Full-screen loading requested (process-wide).
  static bool isShowIAPLoadingScreen(engine::Device& device);

  // Show: fully opaque at once, taking input from the next step (at once if it already was
  // fully opaque). Hide: no input at once, opacity down by kHidePerSecond to 0.
  void tarvexSetActive(bool active, engine::CanvasGroup& theCanvasGroup);

  struct Shared {
    bool isShowIAPLoadingScreen = false;
  };

 private:
  bool smallIndicatorWanted() const;
  void spin(engine::Image* spinner, float seconds);
  bool fullScreenInputNextStep_ = false;
  bool smallInputNextStep_ = false;
};

}  // namespace screens
