#pragma once
// How a lower part of the game reaches a later one: the lower part owns an interface, the later
// part implements it and installs the implementation on the device, and the lower part asks the
// device for it, taking "none installed" as "that part is not there". The interface derives
// from Link<itself>:
//
//   class AccountLink : public engine::Link<AccountLink> { ... };            // owned by rooms
//   rooms::AccountLink::install(device, std::make_shared<AccountDriverLink>(device));  // scenes
//   if (auto* account = rooms::AccountLink::of(device)) account->setGameMode(2);       // rooms
//
// A component that implements the interface may install itself; it stays installed until it is
// destroyed or another implementation replaces it.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Device.h"
#include "engine/core/Object.h"

namespace engine {

template <class Interface>
class Link {
 public:
  virtual ~Link() = default;

  // The device's implementation, or null when none is installed (or its component is gone).
  static Interface* of(Device& device) {
    const Slot* slot = device.findGlobal<Slot>();
    if (!slot) return nullptr;
    if (slot->owned) return slot->owned.get();
    return dynamic_cast<Interface*>(slot->component.get());
  }

  // The device keeps `link` until another is installed.
  static void install(Device& device, std::shared_ptr<Interface> link) {
    Slot& slot = device.global<Slot>();
    slot.owned = std::move(link);
    slot.component = nullptr;
  }
  // `component` implements Interface; it is the device's until it is destroyed or replaced.
  static void install(Device& device, Component& component) {
    Slot& slot = device.global<Slot>();
    slot.owned.reset();
    slot.component = Ref<Component>(&component);
  }
  // Takes `link` off the device if it is the installed one.
  static void remove(Device& device, const Interface* link) {
    Slot* slot = device.findGlobal<Slot>();
    if (!slot || !link) return;
    if (slot->owned.get() == link) slot->owned.reset();
    if (auto* c = slot->component.get(); c && dynamic_cast<const Interface*>(c) == link) slot->component = nullptr;
  }

 private:
  struct Slot {
    std::shared_ptr<Interface> owned;
    Ref<Component> component;
  };
};

}  // namespace engine
