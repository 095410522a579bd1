#pragma once
// A paid kick, between the room's player list and the shop's buy pop-up. The player list picks
// the player (its potentialKick) and opens the pop-up in kick mode; the pop-up takes the price and
// hands the kick back to the player list, which carries it out. Each side implements its half:
//   - the player list (on the scene object "Main Camera") is a KickTargets;
//   - the buy pop-up (shop::PopUpBuy, on "Pop up maneger") is a KickPayment.
#include <cstdint>
#include <optional>
#include <string>

namespace engine {
class World;
}

namespace rooms {

class KickTargets {
 public:
  static constexpr const char* kSceneObjectName = "Main Camera";

  virtual ~KickTargets() = default;
  // The first player picked for a kick and not yet confirmed or cancelled (its actor id).
  virtual std::optional<int32_t> potentialKickTarget() const = 0;
  virtual void clearPotentialKick() = 0;
  // The player list's window is showing (it keeps the full-screen flag set).
  virtual bool isWindowVisible() const = 0;
  // The price is paid: kick this player (the messages, the kick time, the chat notice).
  virtual void kickPaidFor(int32_t actorId) = 0;

  // The player list of the scene object "Main Camera", or null when there is none.
  static KickTargets* find(engine::World& world);
};

class KickPayment {
 public:
  static constexpr const char* kSceneObjectName = "Pop up maneger";

  virtual ~KickPayment() = default;
  // Opens the buy pop-up for kicking the player with this nickname.
  virtual void showKickPopUp(const std::string& usernameOfPlayerToKick) = 0;
  // The room service refused a kick that was paid for (the target had gone, or the service's own
  // cool-down was not over): the price goes back to the player.
  virtual void refundKick() = 0;

  // The buy pop-up of the scene object "Pop up maneger", or null when there is none.
  static KickPayment* find(engine::World& world);
};

}  // namespace rooms
