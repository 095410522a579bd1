#pragma once
// Scenes and object templates built from descriptions.
//
// A description is JSON (in content/, or registered from code):
//   { "name": "Car", "tag": "iamacar", "layer": 0, "active": true,
//     "position": [x, y, z], "rotation": [pitch, yaw, roll] (degrees), "scale": [x, y, z],
//     "components": [ { "type": "BoxCollider", ...settings of that component } ],
//     "children": [ ...descriptions... ],
//     "template": "OtherTemplate" }   // starts from that template, then applies the fields above
// A scene file is { "name": "...", "objects": [ ...descriptions... ] }.
//
// Component types are registered by name; each reads its settings in configure(). A component
// with "optional": true is left out where its type is not registered (a part that a later layer
// of the game brings, missing from a test of an earlier one). The whole tree
// is built inactive and then activated, so every awake of a tree runs after all its components
// exist. Loading a scene destroys every root that does not survive scene loads.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"

namespace engine {

class Device;

// Names of component types for descriptions; one registry for the whole program (it holds types,
// not state).
class ComponentTypes {
 public:
  using Factory = std::function<Component*(GameObject&)>;
  template <class T>
  static void add(const std::string& name) {
    registry()[name] = [](GameObject& go) -> Component* { return go.addComponent<T>(); };
  }
  template <class T>
  static void add() {
    add<T>(T::kTypeName);
  }
  static const Factory* find(const std::string& name);

 private:
  static std::map<std::string, Factory>& registry();
};

// Each game module registers its component types in a function of its own that the program
// calls at start-up (static registration objects would be dropped from static libraries).

class SceneError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A three-number setting of a description ("position": [x, y, z]); the fallback when the key is
// absent, a SceneError naming the key for a value of another shape.
Vec3 readVec3(const nlohmann::json& settings, const char* key, const Vec3& fallback);

// Progress of an asynchronous scene load; finished on a later frame.
struct SceneLoad {
  std::string name;
  bool isDone = false;
  float progress = 0;
  std::string error;
};

class SceneManager {
 public:
  using Builder = std::function<void(Device&)>;
  explicit SceneManager(Device& device) : device_(device) {}

  // A scene made by code instead of a file (it may also build from descriptions).
  void registerScene(const std::string& name, Builder builder);
  // A template made from a description held in memory instead of content/templates/NAME.json.
  void registerTemplate(const std::string& name, nlohmann::json description);
  bool hasTemplate(const std::string& name) const;
  // The named template's own description, before the template it starts from is merged in;
  // SceneError when there is none or it does not read.
  const nlohmann::json& templateDescription(const std::string& name);

  // Destroys the roots that do not survive scene loads and builds the scene now.
  void loadScene(const std::string& name);
  // The same, one frame later (progress is reported until then); await it with
  //   co_await Wait::until([load] { return load->isDone; });
  std::shared_ptr<SceneLoad> loadSceneAsync(const std::string& name);
  const std::string& activeScene() const { return active_; }

  // A new object tree from a template, placed at a world position and rotation.
  GameObject* instantiate(const std::string& templateName, const Vec3& position, const Quat& rotation,
                          GameObject* parent = nullptr);
  // A new object tree from a description.
  GameObject* build(const nlohmann::json& description, GameObject* parent = nullptr);
  // A description with the template it starts from (and that template's own, and so on) merged
  // under it, as build() sees it; its children keep their own "template" fields.
  nlohmann::json resolve(const nlohmann::json& description);

  // Runs the pending asynchronous loads (called by the device at the start of a frame).
  void update();

 private:
  GameObject* buildInactive(const nlohmann::json& description, GameObject* parent, int depth);
  Device& device_;
  std::map<std::string, Builder> builders_;
  std::map<std::string, nlohmann::json> templates_;
  std::vector<std::shared_ptr<SceneLoad>> pending_;
  std::string active_;
};

}  // namespace engine
