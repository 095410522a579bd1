#pragma once
// The pop-ups' account actions (screens::AccountActions) on the device's account driver
// (UserInformationManager) and platform link (SavePlayerData); an action whose component is not
// in the scene does nothing. The main scene installs it.
#include "screens/AccountActions.h"

namespace engine {
class Device;
}

namespace account {

class AccountDriverActions : public screens::AccountActions {
 public:
  explicit AccountDriverActions(engine::Device& device) : device_(device) {}

  void restartGameLifeCycle() override;
  void signOutPlayer() override;
  void askedToStaySignedOut() override;
  void keepLocalUsername() override;

 private:
  engine::Device& device_;
};

}  // namespace account
