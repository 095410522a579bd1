#pragma once
// Footprints on sand: the walk, run and jump clips' foot events leave a footprint (a local copy of
// the right or left footprint template, not a network object) at that foot's anchor while the
// avatar last touched sand.
//
// Content: { "type": "characterTrailRendererInstantiator", "rightFootPrefab": template,
//   "leftFootPrefab": template, "rightFootHolder": path, "leftFootHolder": path }.
#include <string>

#include "engine/core/Component.h"

namespace engine {
class GameObject;
}

namespace characters {

class TarvexCharacter;

class characterTrailRendererInstantiator : public engine::Component {
  ENGINE_COMPONENT(characterTrailRendererInstantiator)
 public:
  std::string rightFootPrefab, leftFootPrefab;  ///< footprint templates
  engine::Ref<TarvexCharacter> characterReference;
  engine::Ref<engine::GameObject> rightFootHolder, leftFootHolder;

  void rightFootTrailRenderer();
  void leftFootTrailRenderer();

  void configure(const nlohmann::json& settings) override;
  void awake() override;

 private:
  void footprint(const std::string& prefab, engine::GameObject* holder);
  std::string rightHolderPath_, leftHolderPath_;
};

}  // namespace characters
