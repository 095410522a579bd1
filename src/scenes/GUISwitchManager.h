#pragma once
// The town dashboard's switcher: every frame it decides which panels show, by the local avatar's
// state, and fades them in and out. While the ruby store is fully shown nothing shows. While the
// player is spawned and no full-screen window is open:
//   driving (the controls' car has a local driver)  steering, driver panel, pedals; the drift
//                                                   score while a chain runs; the two cheers
//   passenger                                       the passenger panel (its exit button)
//   on foot                                         joystick, jump, sit; get-in at a seat (not
//                                                   in the clothes shop)
//   resting on the ground                           stand and change-pose
// and the general dashboard, chat and coins panels always. Before the spawn, with the car store
// open, only the coins panel shows.
//
// Fade (docs/town.md): showing raises a panel's opacity by 6.5 per second and lets it take
// touches only once fully opaque; hiding stops its touches at once and lowers its opacity by 8
// per second. A panel is one or more objects; each is active while any of it is visible.
//
// Content: { "type": "GUISwitchManager", "steeringArea": [paths], ... } with one list of paths
// (from the town root, or from the roots of the world) for each panel it switches.
#include <array>
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace engine {
class CanvasGroup;
class GameObject;
}  // namespace engine

namespace scenes {

class GUISwitchManager : public engine::Component {
  ENGINE_COMPONENT(GUISwitchManager)
 public:
  static constexpr float kFadeInPerSecond = 6.5f, kFadeOutPerSecond = 8;

  // One panel: the objects that show and hide together, each with its canvas group.
  struct Panel {
    std::vector<engine::Ref<engine::GameObject>> objects;
    std::vector<engine::Ref<engine::CanvasGroup>> groups;
    bool wanted = false;  ///< shown at the last switch
  };
  enum PanelId {
    steeringArea, carDashboardDriver, carDashboardPassenger, characterGetInsideTheCarButton, carBrakeAndGasPadel,
    generalGameplayDashbord, chatWindow, CoinsAndRubysDashboard, joystickDashboard, characterJumpDashboard,
    driftdistanceDashboard, sitButton, standButton, shuffleSitButton, toastNotification,
    motivationStartDriftCanvasGroup, motivationGoodJobCanvasGroup, kPanelCount
  };
  static const char* panelName(PanelId id);

  std::array<Panel, kPanelCount> panels;

  const Panel& panel(PanelId id) const { return panels[id]; }
  // The fade rule, one frame of it, on every object of the panel.
  void tarvexSetActive(bool active, Panel& panel);

  void configure(const nlohmann::json& settings) override;
  void start() override;
  void update() override;

 private:
  std::array<std::vector<std::string>, kPanelCount> paths_;
};

}  // namespace scenes
