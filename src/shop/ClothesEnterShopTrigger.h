#pragma once
// The clothes shop's area: a box (centred on its object, half extents half the object's scale).
// While the local avatar stands strictly inside it the clothes shop is open: its list starts at
// the character_3 node, the avatar wears what it tries on, the follow camera comes close (3, 3,
// 0.5) and the shop's orbit camera is on. Leaving the box closes the shop (the outfit goes back
// to what is equipped) and puts the follow camera back on the on-foot preset (4.5, 4.2, 1.6).
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class GameObject;
}

namespace shop {

class ClothesEnterShopTrigger : public engine::Component {
  ENGINE_COMPONENT(ClothesEnterShopTrigger)
 public:
  bool enteredClothesShop = false;
  bool playerIsInsideShop = false;
  engine::Ref<engine::GameObject> streetLabels;  ///< the town's street plates, hidden while inside
  engine::Vec3 clothesShopeAreaTestPosition{0};    ///< world centre of the box (m)
  engine::Vec3 clothesShopeAreaTestHalfExtent{0};  ///< its half extents (m)

  static ClothesEnterShopTrigger* instance(engine::Device& device);
  // Strictly inside the box on all three axes.
  bool contains(const engine::Vec3& position) const;

  void awake() override;
  void start() override;
  void fixedUpdate() override;

 private:
  void enter();
  void leave();
};

}  // namespace shop
