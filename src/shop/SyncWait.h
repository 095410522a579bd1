#pragma once
// The wait after a payment or an equip: the loading screen covers the game until the game-server
// client has no request in progress (the forced sync has ended, or never started), or until 15 s
// have passed since the first physics step at which it had one. A sync that does not end in time
// only ends the loading screen; what was paid or equipped stays in the record.
namespace engine {
class Device;
}

namespace shop {

struct SyncWait {
  static constexpr float kCapSeconds = 15;

  // The game-server client has a request in progress (false on a device without one).
  static bool clientBusy(engine::Device& device);
  // One physics step of a wait whose busy time so far is `timer` (s): true when the wait is over
  // (the caller then hides the loading screen and clears its flag and timer).
  static bool over(engine::Device& device, float& timer, float stepSeconds);
};

}  // namespace shop
