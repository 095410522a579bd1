/*
 * Passes one object's position and rotation through a network stream, with the same code for both
 * directions.
 */
#include "rooms/ZelvanNetworkObjectInteraction.h"

#include "engine/core/GameObject.h"

namespace rooms {

void ZelvanNetworkObjectInteraction::onSerializeNetworkView(realtime::NetworkStream& stream, realtime::NetworkView&) {
  // When writing, these values go out; when reading, serialize overwrites them.
  engine::Vec3 position = transform().position();
  engine::Quat rotation = transform().rotation();
  stream.serialize(position);
  stream.serialize(rotation);
  if (stream.isReading()) {
    transform().setPosition(position);
    transform().setRotation(rotation);
  }
}

}  // namespace rooms
