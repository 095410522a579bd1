#pragma once
// The town's part of the main scene, made by MainScene::build before it switches its roots on:
// the town (CrossRoadsSceneObjects) under the town root, the landing menu's room buttons, tutorial
// button and page links in the menu's network panel, the single-instance holders, and the town's
// link to the account driver.
namespace engine {
class Device;
class GameObject;
}

namespace scenes {

class TownScene {
 public:
  static void build(engine::Device& device);
  // The parts of the town's screen made in code, on the town root's TownCanvas once the town's
  // template is built below that root: the settings button (top right) and the ruby counter.
  static void buildDashboard(engine::Device& device, engine::GameObject* town);
  // The component types of the town's content (the template descriptions name them).
  static void registerComponentTypes();
  // What the cameras and the map's markers read of the town's windows (driving::TownWindows),
  // installed once per device.
  static void installTownWindows(engine::Device& device);
};

}  // namespace scenes
