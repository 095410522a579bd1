#pragma once
// What the screens, the account driver and the town know of the ruby store window (the
// purchases): its visibility state, and how to open it (the room manager's ruby counter, the
// coin exchange when the rubies are short). The store installs it; with none installed the
// window is not visible and cannot be opened.
#include "engine/core/Link.h"

namespace screens {

// The ruby store window's states (currentPurchaserVisibalityState).
enum class PurchaserVisibality { NotVisibal = 0, GoingToBeVisibal = 1, visibal = 2, GoingToBeNotVisible = 3 };

class StoreWindow : public engine::Link<StoreWindow> {
 public:
  virtual PurchaserVisibality currentPurchaserVisibalityState() const = 0;
  // Opens the window (nothing while it already takes input).
  virtual void showGetMoreDiamondsGUIEvent() = 0;

  // The device's store window is fully shown (false when there is none).
  static bool rubyStoreVisibal(engine::Device& device) {
    const StoreWindow* w = of(device);
    return w && w->currentPurchaserVisibalityState() == PurchaserVisibality::visibal;
  }
};

}  // namespace screens
