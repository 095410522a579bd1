/*
 * Stores the device's account link among its globals, where install replaces it and lookups borrow
 * it.
 */
#include "rooms/AccountLink.h"

#include "engine/core/Device.h"

namespace rooms {

namespace {
struct Installed {
  std::shared_ptr<AccountLink> link;
};
}  // namespace

// Null before any install; the pointer owns nothing, so a later install may leave it dangling.
AccountLink* AccountLink::of(engine::Device& device) {
  auto* installed = device.findGlobal<Installed>();
  return installed ? installed->link.get() : nullptr;
}

void AccountLink::install(engine::Device& device, std::shared_ptr<AccountLink> link) {
  device.global<Installed>().link = std::move(link);
}

}  // namespace rooms
