#pragma once
// Streams an animator's parameters through its object's network view, so that the copies of an
// avatar on other devices play what the owner's animator plays: each tick the owner writes every
// parameter of the controller in its order (ints and floats as they are, bools as flags, each
// trigger as the number of times it was set) and the other devices set them on the copy's
// animator. A copy sets a trigger when the owner's count has moved since the last tick it read,
// so a jump is seen even when the owner's animator used the trigger up before the tick (or a tick
// was lost on the way); the first tick a copy reads only takes the counts.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "platform/realtime/RealtimeListener.h"

namespace engine {
class Animator;
}

namespace characters {

class AnimatorStream : public engine::Component, public realtime::NetworkStreamObserver {
  ENGINE_COMPONENT(AnimatorStream)
 public:
  engine::Ref<engine::Animator> animator;

  void awake() override;
  void onSerializeNetworkView(realtime::NetworkStream& stream, realtime::NetworkView& view) override;

 private:
  std::vector<uint32_t> triggerCounts_;  ///< per parameter: the owner's count as last read
  bool first_ = true;
  bool mismatchLogged_ = false;
};

}  // namespace characters
