#pragma once
// The drift side of the driver's dashboard and the run's best drift, one per scene (on the scene
// object "Main Camera"). It shows the two short cheers, pulses the multiplier label, and every
// 15 s raises the shared player property "drift" and the player record's best drift to the best
// chain of this run, then asks the account driver for a gameplay sync.
//
// Content: { "type": "PlayerDriftManager", "driftDistanceMultipler": "Canvas/Drift/Multiplier",
// "driftDistance": "Canvas/Drift/Score", "cheerSound": "Cheer" } (paths from this object's root;
// the cheer sound, a crowd cheering, plays with the good-job cheer).
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class AudioSource;
class Text;
class Transform;
}  // namespace engine

namespace driving {

class PlayerDriftManager : public engine::Component {
  ENGINE_COMPONENT(PlayerDriftManager)
 public:
  std::string motivationStartDrift, motivationGoodJob;
  float motivationStartDriftTimer = 0, motivationGoodJobTimer = 0;  ///< s
  bool motivationStartDriftIsShowing = false, motivationGoodJobIsShowing = false;
  engine::Ref<engine::Text> driftDistanceMultipler, driftDistance;
  engine::Ref<engine::AudioSource> cheerSound;
  engine::Transform* driftMultiplayerTransform = nullptr;
  float distance = 0;  ///< best chain score of this run
  engine::Vec3 newVectorPostion{0};

  void showMotivationStartDrift();
  void showMotivationGoodJob();
  void manageNetworkUpdates();

  static constexpr const char* kSceneObjectName = "Main Camera";
  // The scene's drift manager (on "Main Camera"), or null.
  static PlayerDriftManager* find(engine::Device& device);

  void awake() override;
  void onEnable() override;
  void fixedUpdate() override;
  void configure(const nlohmann::json& settings) override;

 private:
  std::string multiplierPath_, scorePath_, cheerPath_;
};

}  // namespace driving
