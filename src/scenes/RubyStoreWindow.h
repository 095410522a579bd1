#pragma once
// The ruby store window of the main scene and the town's ruby counter that opens it.
//
//   getMoreDiamondsCanvas      a canvas over the roots and under the loading screen, hidden at
//                              start, with the Purchaser: the player's coins (coinText) and rubies
//                              (rubyText), the exit button, the App Store's restore button, and
//                              one card per ruby pack (diamond30PackageCard ...: its rubies, its
//                              price text price30diamonds, its buyButton)
//   TownCanvas/CoinsAndRubysDashboard/Rubies
//                              the game screen's ruby total (the room manager's
//                              gameplayDiamondsTextbox) and its getMoreDiamondsButton
#include <memory>

namespace engine {
class Device;
class GameObject;
class Texture;
}  // namespace engine

namespace scenes {

class RubyStoreWindow {
 public:
  static constexpr int kSortOrder = 7;  ///< above the town, its windows and the buy pop-ups, below the loading screen

  // The window's root, inactive (MainScene switches its roots on together).
  static engine::GameObject* build(engine::Device& device);
  // The ruby counter on the town's canvas; after the town is built (it links the room manager).
  static void buildTownCounter(engine::Device& device, engine::GameObject* townCanvas);

  // A cut ruby, for the cards and counters.
  static std::shared_ptr<engine::Texture> rubyTexture();
};

}  // namespace scenes
