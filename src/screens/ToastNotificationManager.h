#pragma once
// A short notice in the town, shown for 4 s. The town's dashboard switcher shows the toast panel
// while startToastFadeIn is set. A new notice during a running one replaces the text and starts
// the 4 s again. One per device (a second copy destroys its own object).
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Device;
class Text;
}  // namespace engine

namespace screens {

class ToastNotificationManager : public engine::Component {
  ENGINE_COMPONENT(ToastNotificationManager)
 public:
  static constexpr float kShowSeconds = 4;

  engine::Ref<engine::Text> toastMesg;  ///< the notice's text box, set by the scene
  float timer = 0;                      ///< seconds left

  void awake() override;
  void fixedUpdate() override;

  // Nothing when no text box is set.
  void showToastMassege(const std::string& msgText);
  static void showToastMassege(engine::Device& device, const std::string& msgText);
  static ToastNotificationManager* instance(engine::Device& device);
  static bool startToastFadeIn(engine::Device& device);  ///< a notice is showing (process-wide)

  struct Shared {
    bool startToastFadeIn = false;
  };
};

}  // namespace screens
