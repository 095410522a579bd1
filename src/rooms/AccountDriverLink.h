#pragma once
// The town's account link on the game's account driver (UserInformationManager) of the device:
// its matchmaking mode, the player record, the room-size limit and the kick switch of the version
// answer, whether the player is authorised and connected, and its sync and lost-connection tear-down. Before the
// driver exists (or once the record is gone) it answers as for no player.
#include "rooms/AccountLink.h"

namespace engine {
class Device;
}

namespace rooms {

class AccountDriverLink : public AccountLink {
 public:
  explicit AccountDriverLink(engine::Device& device) : device_(device) {}

  int32_t gameMode() const override;
  void setGameMode(int32_t mode) override;
  std::string userName() const override;
  std::vector<ProductPtr>* equipedProducts() override;
  std::vector<ProductPtr>* boughtProducts() override;
  int32_t maxNumOfPlayerInRoom() const override;
  std::string& defaultNumberOfPlayers() override;
  bool kickStatus() const override;
  bool authorised() const override;
  void syncWhileInGameplay(bool forceSync) override;
  void requestRoomTicket(std::function<void(const std::string& ticket)> done) override;
  void connectionToServerWasLost() override;

 private:
  engine::Device& device_;
};

}  // namespace rooms
