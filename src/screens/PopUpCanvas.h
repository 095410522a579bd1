#pragma once
// The pop-up canvas (sort order 20, above the loading screen): the popUpManager and every
// pop-up it shows, each a hidden group over the whole screen with a dim backdrop and a framed
// card. The plain pop-ups (a title or a description, and buttons bound to the manager's
// handlers) are rows of one table in PopUpCanvas.cpp; the information lines and the tutorial's
// pages are built below it.
namespace engine {
class Device;
class GameObject;
}  // namespace engine

namespace screens {

class PopUpCanvas {
 public:
  // Builds the canvas, inactive, as a root of the device's world.
  static engine::GameObject* build(engine::Device& device);
};

}  // namespace screens
