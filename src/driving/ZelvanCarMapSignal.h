#pragma once
// A marker that only the map camera draws (its object sits on a layer only that camera renders),
// on the avatar's and the car's templates: a flat icon for a character or a car, or a username
// label (3-D text). Icons take the first texture of the local player's list when their network
// view is this device's, else the first of the other players' list; a label shows the view
// owner's nickname.
//
// While the map is open each marker keeps a constant size on screen as the map zooms (its scale
// follows the map camera's half height S) and lies flat, facing up, along the heading of the car
// or avatar whatever it does (set after each frame's updates and physics steps, as it is drawn); zoomed in (S <= 800)
// the username labels replace the character icons:
//   | marker    | S <= 800                        | S > 800                        |
//   | character | hidden (x = z = 0)              | x = S/10, z = S/5, flat         |
//   | username  | x = y = S/2, turned (90, y, z)  | hidden (x = y = 0)             |
//   | car       | x = z = S/15, flat (every zoom)                                   |
//
// It reads whether the map is shown from the town's windows (TownWindows) and the map's half
// height from the map camera's TouchCamera, so a car built with no room and no town (the driving
// ground, the driving tests) carries its marker all the same: with no map it stays as it is.
//
// Content: { "type": "ZelvanCarMapSignal", "isCharacterSign": true,
//            "signalTexturesLocalPlayer": ["textures/map/me.png"],
//            "signalTexturesOtherPlayers": ["textures/map/other.png"] }
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Renderer;
class TextMesh;
class Texture;
}  // namespace engine
namespace realtime {
class NetworkView;
}

namespace driving {

class TouchCamera;

class ZelvanCarMapSignal : public engine::Component {
  ENGINE_COMPONENT(ZelvanCarMapSignal)
 public:
  static constexpr float kLabelZoom = 800;  ///< map half heights (m) at or below which labels show
  static constexpr float kLocalLift = 5;    ///< m the local player's icons sit above the others'

  std::vector<std::shared_ptr<engine::Texture>> signalTexturesLocalPlayer, signalTexturesOtherPlayers;
  engine::Ref<engine::Renderer> rend;
  engine::Ref<realtime::NetworkView> currentNetworkView;
  engine::Ref<TouchCamera> mapTouchCamera;  ///< the map camera's pan and zoom, looked up on first use
  bool isCharacterSign = false, isCarSign = false, isUsernameSign = false;
  engine::Ref<engine::TextMesh> characterMapUsernameTextMeshComponent;
  engine::Vec3 TextScaleVector3{1, 1, 1};
  engine::Vec3 faceTopVector3{0, 0, 0};  ///< Euler degrees

  // Sizes and turns the marker for a map camera of half height S (m).
  void fitToMap(float S);
  // The map camera's half height (m), or 0 when the device has no map camera.
  float mapSize();

  void configure(const nlohmann::json& settings) override;
  void start() override;
  void lateUpdate() override;

 private:
  engine::Quat restRotation_ = engine::identityQuat();  ///< the template's turn on the marked object
};

}  // namespace driving
