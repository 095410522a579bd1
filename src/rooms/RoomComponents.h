#pragma once
// The component types of the town's room logic, by name for content descriptions.

namespace rooms {

void registerRoomComponents();

}  // namespace rooms
