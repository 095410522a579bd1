#pragma once
// The shop bot (--bot shop:ID): once the local player is spawned it goes to the shop that sells
// product ID (the clothes shop for clothes, the car showroom for cars), walks in, opens the
// product's category and sub-category, tries the product on, presses buy, confirms in the buy
// pop-up (exchanging rubies first when the coins are short), waits until the purchase's sync is
// over and the product is equipped, and leaves (walking out of the clothes shop, the showroom's
// exit button). Every tap goes through the GUI's touch path; the list is scrolled with a finger
// drag when the product's cell is out of view. Each step is logged as "Shop bot: ...", the last
// one "Shop bot: done" (or "Shop bot: gave up: ...").
//
// Walking: the bot stands the avatar at the shop's door and moves its capsule the last metres in
// and out (and says so in the log); it does not walk with the joystick yet.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace shop {

class ShopBot : public engine::Component {
  ENGINE_COMPONENT(ShopBot)
 public:
  enum class Stage { WaitSpawn, WalkIn, Browse, TryOn, Buy, Confirm, Exchange, WaitPaid, Leave, WaitOut, Done, GaveUp };

  std::string productId;
  float stageTimeout = 30;  ///< s a stage may take
  float walkSpeed = 3;      ///< m/s of the capsule

  Stage stage() const { return stage_; }
  void update() override;

 private:
  void enter(Stage s);
  void giveUp(const std::string& why);
  bool tap(const engine::GameObject& object);
  // Drags the list until the cell of the product of this class is in view; true when it is.
  bool showCell(size_t index);
  bool walkTo(const engine::Vec3& point);  ///< true once there

  Stage stage_ = Stage::WaitSpawn;
  float stageTime_ = 0;
  int wait_ = 0;  ///< frames to let a tap land
  bool carShop_ = false;
  engine::Vec3 door_{0}, inside_{0};
  int dragging_ = 0;  ///< frames into a list drag; 0 when none
  bool saidHowItWalks_ = false;
};

}  // namespace shop
