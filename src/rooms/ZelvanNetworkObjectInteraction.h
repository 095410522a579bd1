#pragma once
// The state stream of a scene object that only moves: its owner writes the position (3 floats)
// and then the rotation (4 floats) each tick; every other device puts its copy there at once,
// without smoothing.
#include "engine/core/Component.h"
#include "platform/realtime/RealtimeListener.h"

namespace rooms {

class ZelvanNetworkObjectInteraction : public engine::Component, public realtime::NetworkStreamObserver {
  ENGINE_COMPONENT(ZelvanNetworkObjectInteraction)
 public:
  void onSerializeNetworkView(realtime::NetworkStream& stream, realtime::NetworkView& view) override;
};

}  // namespace rooms
