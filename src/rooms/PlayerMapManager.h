#pragma once
// The town map, on the town's "Main Camera" beside the room manager: opens and closes the map
// camera (a second, top-down orthographic camera of the town; its pan and pinch belong to the
// touch camera) full screen over the play, with its overlay (the legend and the exit button).
// Opening is only for a player spawned in a room; it turns the main camera off and counts as a
// full-screen window, so the other windows of the town keep out of its way, and the room
// manager's closeWindows (a reset, leaving) closes it as it closes the others.
//
// Content, on "Main Camera":
//   { "type": "PlayerMapManager", "mapCamera": "MapCamera", "dashboard": "MapDashboard" }
// The dashboard (a canvas group) holds "LegendCard/Legend", ".../CarShop", ".../ClothesShop",
// ".../GasStation" (texts) and the button "Exit"; the play screen's "MapButton" beside the
// dashboard (a canvas group with its "Label") opens the map and shows while the player is spawned
// and no full-screen window is open.
#include <string>

#include "engine/core/Component.h"

namespace engine {
class Camera;
class CanvasGroup;
class Text;
}  // namespace engine

namespace rooms {

class zelvanNetworkManager;

class PlayerMapManager : public engine::Component {
  ENGINE_COMPONENT(PlayerMapManager)
 public:
  struct Shared {
    bool isMapOn = false;  ///< the map is shown
  };
  static Shared& shared(engine::Device& device);
  static PlayerMapManager* instance(engine::Device& device);

  engine::Ref<engine::Camera> mapCamera;
  engine::Ref<engine::CanvasGroup> mapDashboard;
  engine::Ref<engine::Text> legend, carShop, clothesShop, gasStation;
  engine::Ref<zelvanNetworkManager> networkManager;

  void showMapGuiEvent();
  void CloseMapGuiEvent(bool forcedExit);

  void configure(const nlohmann::json& settings) override;
  void awake() override;
  void start() override;
  void update() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  void showDashboard(bool on);

  engine::Ref<engine::CanvasGroup> mapButtonGroup_;
  engine::Ref<engine::Text> mapButtonLabel_;

  std::string mapCameraPath_ = "MapCamera";
  std::string dashboardPath_ = "MapDashboard";
  size_t closeListener_ = 0;
};

}  // namespace rooms
