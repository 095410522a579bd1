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
// It walks with the walking joystick (characters::WalkStick) from where the avatar stands to the
// shop, along the town's streets: onto the main street, along it (running), up the shop's own way
// and in through its door (walking); out of the clothes shop it walks back through the door.
#include <string>
#include <vector>

#include "characters/WalkStick.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace shop {

class ShopBot : public engine::Component {
  ENGINE_COMPONENT(ShopBot)
 public:
  enum class Stage { WaitSpawn, WalkIn, Browse, TryOn, Buy, Confirm, Exchange, WaitPaid, Leave, WaitOut, Done, GaveUp };

  // A point of the way to walk to, running or walking.
  struct Leg {
    engine::Vec3 point{0};
    bool run = false;
  };

  std::string productId;
  float stageTimeout = 30;  ///< s a stage may take (but the walk to the shop)
  float walkTimeout = 240;  ///< s the walk to the shop may take
  float arrival = 0.6f;     ///< m from a point that counts as there, walking
  float runArrival = 1.5f;  ///< m, running (it turns in wider circles)

  // The way from `from` into the shop: `door` is a point just outside its door, `inside` one
  // within its trigger; the shop's door opens to the south.
  static std::vector<Leg> wayTo(const engine::Vec3& from, const engine::Vec3& door, const engine::Vec3& inside,
                                bool carShop);

  Stage stage() const { return stage_; }
  float walked() const { return walked_; }  ///< m the avatar went on foot
  void onDisable() override;
  void update() override;

 private:
  void enter(Stage s);
  void giveUp(const std::string& why);
  bool tap(const engine::GameObject& object);
  // Drags the list until the cell of the product of this class is in view; true when it is.
  bool showCell(size_t index);
  // Walks the legs of way_ from leg_ on with the stick; true once past the last one.
  bool walkTheWay();

  Stage stage_ = Stage::WaitSpawn;
  float stageTime_ = 0;
  int wait_ = 0;  ///< frames to let a tap land
  bool carShop_ = false;
  engine::Vec3 door_{0}, inside_{0}, last_{0};
  int dragging_ = 0;  ///< frames into a list drag; 0 when none
  float dragLength_ = 0;  ///< pixels the finger goes in this drag
  float dragDirection_ = 1;  ///< +1 the finger goes up (to a cell below the view), -1 down
  float held_ = 0;        ///< s the finger has rested at the drag's end
  std::vector<Leg> way_;
  size_t leg_ = 0;
  float walked_ = 0;
  float arrived_ = 0;  ///< s at the way's end with the shop still closed
  characters::WalkStick stick_;
};

}  // namespace shop
