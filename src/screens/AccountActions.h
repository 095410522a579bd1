#pragma once
// What the pop-ups' buttons ask of the account link (the try-again, the sign-in conflict's
// answers, the platform sign-out). The account part implements it on the device's account
// driver; with none installed a button only hides its pop-up.
#include "engine/core/Link.h"

namespace screens {

class AccountActions : public engine::Link<AccountActions> {
 public:
  virtual void restartGameLifeCycle() = 0;
  virtual void signOutPlayer() = 0;         ///< sign out of the platform game service
  virtual void askedToStaySignedOut() = 0;  ///< the next sign-in attempt is skipped as declined
  virtual void keepLocalUsername() = 0;     ///< log in with the username stored on the device
};

}  // namespace screens
