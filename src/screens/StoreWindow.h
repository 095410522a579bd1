#pragma once
// What the screens and the account driver read of the ruby store window (the purchases): its
// visibility state. The store installs it; with none installed the window is not visible.
#include "engine/core/Link.h"

namespace screens {

// The ruby store window's states (currentPurchaserVisibalityState).
enum class PurchaserVisibality { NotVisibal = 0, GoingToBeVisibal = 1, visibal = 2, GoingToBeNotVisible = 3 };

class StoreWindow : public engine::Link<StoreWindow> {
 public:
  virtual PurchaserVisibality currentPurchaserVisibalityState() const = 0;

  // The device's store window is fully shown (false when there is none).
  static bool rubyStoreVisibal(engine::Device& device) {
    const StoreWindow* w = of(device);
    return w && w->currentPurchaserVisibalityState() == PurchaserVisibality::visibal;
  }
};

}  // namespace screens
