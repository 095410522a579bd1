/*
 * Writes or reads an animator's parameters in controller order, depending on the stream's
 * direction. Both directions must handle the types in the same order and width, because no names
 * or types are sent, only the leading count. awake has to find the animator first; without one the
 * count is 0.
 */
#include "characters/AnimatorStream.h"

#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"

namespace characters {

void AnimatorStream::awake() { animator = getComponent<engine::Animator>(); }

void AnimatorStream::onSerializeNetworkView(realtime::NetworkStream& stream, realtime::NetworkView&) {
  engine::Animator* a = animator.get();
  const engine::AnimatorController* controller = a ? a->controller() : nullptr;
  // The parameter count goes first: both ends build the avatar from the same template, and a copy
  // whose controller differs reads nothing rather than the wrong values.
  const int32_t count = controller ? static_cast<int32_t>(controller->parameters.size()) : 0;
  if (stream.isWriting()) {
    stream.writeInt(count);
    for (int32_t i = 0; i < count; ++i) {
      const auto& p = controller->parameters[static_cast<size_t>(i)];
      const auto& v = a->parameterValue(static_cast<size_t>(i));
      switch (p.type) {
        case engine::AnimatorParameterType::Int: stream.writeInt(v.i); break;
        case engine::AnimatorParameterType::Float: stream.writeFloat(std::isfinite(v.f) ? v.f : 0.0f); break;
        case engine::AnimatorParameterType::Bool: stream.writeBool(v.b); break;
        case engine::AnimatorParameterType::Trigger:
          // The mask keeps the count non-negative as an int32. The reader only compares for
          // inequality, so the wrap from 0x7fffffff to 0 still reads as a change.
          stream.writeInt(static_cast<int32_t>(a->triggerSetCount(static_cast<size_t>(i)) & 0x7fffffffu));
          break;
      }
    }
    return;
  }
  const int32_t sent = stream.readInt();
  if (sent != count) {
    if (!mismatchLogged_)
      log().warn("animator stream of '{}': {} parameters sent, {} here; not taken", gameObject().name(), sent, count);
    mismatchLogged_ = true;
    return;
  }
  triggerCounts_.resize(static_cast<size_t>(count), 0);
  for (int32_t i = 0; i < count; ++i) {
    const size_t index = static_cast<size_t>(i);
    const auto& p = controller->parameters[index];
    engine::Animator::ParameterValue v = a->parameterValue(index);
    switch (p.type) {
      case engine::AnimatorParameterType::Int: v.i = stream.readInt(); break;
      case engine::AnimatorParameterType::Float: {
        const float f = stream.readFloat();
        // A non-finite value is read off the stream but dropped, and the parameter keeps its
        // present value.
        if (std::isfinite(f)) v.f = f;
        break;
      }
      case engine::AnimatorParameterType::Bool: v.b = stream.readBool(); break;
      case engine::AnimatorParameterType::Trigger: {
        const uint32_t owner = static_cast<uint32_t>(stream.readInt());
        // Only a change matters, not its size: a count going from 4 to 6 sets the trigger once.
        const bool fired = !first_ && owner != triggerCounts_[index];
        triggerCounts_[index] = owner;
        if (fired) a->setTrigger(p.name);
        // Skips setParameterValue below, which would write back the value fetched before
        // setTrigger.
        continue;
      }
    }
    a->setParameterValue(index, v);
  }
  // Reached only after a full read, so a tick with a mismatched count does not use up the first
  // one.
  first_ = false;
}

}  // namespace characters
