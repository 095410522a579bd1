#pragma once
// What the town needs of the account driver: the matchmaking mode the landing menu chose, the
// player record's name and product lists, the room-size limit from the version answer, whether
// the player may play, and the driver's in-play sync and lost-connection tear-down. The account
// driver installs one per device; tests install their own.
//
//   if (auto* account = rooms::AccountLink::of(device)) account->setGameMode(2);
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Device;
}
namespace shop {
class TarvexProduct;
}

namespace rooms {

class AccountLink {
 public:
  using ProductPtr = std::shared_ptr<shop::TarvexProduct>;
  virtual ~AccountLink() = default;

  // 1 = choose a room in the room browser, 2 = join the nearest room.
  virtual int32_t gameMode() const = 0;
  virtual void setGameMode(int32_t mode) = 0;

  virtual std::string userName() const = 0;
  // The player record's lists, in record order (the town dresses the avatar from the first and
  // appends the starter clothes to both when the first is empty).
  virtual std::vector<ProductPtr>* equipedProducts() = 0;
  virtual std::vector<ProductPtr>* boughtProducts() = 0;

  // The largest room a player may create (maxNumOfPlayerInRoom of the version answer).
  virtual int32_t maxNumOfPlayerInRoom() const = 0;
  // Connected to the game server with the player's record fetched.
  virtual bool authorised() const = 0;

  virtual void syncWhileInGameplay(bool forceSync) = 0;
  // The account server's identity ticket for the room service (the room service takes the
  // player's name from it alone); `done` runs later on the main thread, with an empty text when
  // there is none.
  virtual void requestRoomTicket(std::function<void(const std::string& ticket)> done) = 0;
  // Tears the account link down and shows the lost-connection notice.
  virtual void connectionToServerWasLost() = 0;

  // The device's link, or null when none is installed. The device keeps the object.
  static AccountLink* of(engine::Device& device);
  static void install(engine::Device& device, std::shared_ptr<AccountLink> link);
};

}  // namespace rooms
