#pragma once
// What the player list needs of the shop: the buy pop-up that charges for a kick. The shop's buy
// pop-up (shop::PopUpBuy, on the scene object "Pop up maneger") implements it; once the kick is
// paid it runs ZelvanPlayerList::kickPaid. A scene without one has no way to pay for a kick, and
// the player list says so in the log instead of kicking.
#include <string>

namespace engine {
class World;
}

namespace rooms {

class KickPayment {
 public:
  static constexpr const char* kSceneObjectName = "Pop up maneger";

  virtual ~KickPayment() = default;
  // Opens the buy pop-up for kicking the player of this nickname (the first entry of the player
  // list's potentialKick).
  virtual void showKickPopUp(const std::string& nickname) = 0;
  virtual void hideBuyPopUp() = 0;
  // The room service refused a kick that was paid for (the target had gone, or the service's own
  // cool-down was not over): the price goes back to the player.
  virtual void refundKick() = 0;

  // The buy pop-up of the scene object "Pop up maneger", or null when there is none.
  static KickPayment* find(engine::World& world);
};

}  // namespace rooms
