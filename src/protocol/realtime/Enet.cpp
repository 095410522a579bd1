/*
 * Starts ENet once across threads; a failed start throws and leaves the flag unset, so a later
 * call tries again.
 */
#include "protocol/realtime/Enet.h"

#include <mutex>
#include <stdexcept>

#include <enet/enet.h>

namespace realtime::protocol {

void initEnet() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (enet_initialize() != 0) throw std::runtime_error("ENet could not be initialised");
  });
}

}  // namespace realtime::protocol
