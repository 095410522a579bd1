#pragma once
// What the town needs of the account driver: the matchmaking mode the landing menu chose, the
// player record's name and product lists, the room-size limit and the kick switch from the
// version answer and the room browser's players field it fills, whether the player may play, and
// the driver's in-play sync and lost-connection tear-down. The town scene installs the one on the
// account driver (AccountDriverLink); tests install their own.
//
//   if (auto* account = rooms::AccountLink::of(device)) account->setGameMode(2);
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Link.h"

namespace catalog {
class TarvexProduct;
}

namespace rooms {

class AccountLink : public engine::Link<AccountLink> {
 public:
  using ProductPtr = std::shared_ptr<catalog::TarvexProduct>;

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
  // The room browser's players field: half that limit as text once the version answer came
  // (empty before); the browser edits it.
  virtual std::string& defaultNumberOfPlayers() = 0;
  // Paid kicking is on (kickStatus of the version answer; off before any answer).
  virtual bool kickStatus() const = 0;
  // Connected to the game server with the player's record fetched.
  virtual bool authorised() const = 0;

  virtual void syncWhileInGameplay(bool forceSync) = 0;
  // The account server's identity ticket for the room service (the room service takes the
  // player's name from it alone); `done` runs later on the main thread, with an empty text when
  // there is none.
  virtual void requestRoomTicket(std::function<void(const std::string& ticket)> done) = 0;
  // Tears the account link down and shows the lost-connection notice.
  virtual void connectionToServerWasLost() = 0;
};

}  // namespace rooms
