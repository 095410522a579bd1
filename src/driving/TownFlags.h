#pragma once
// What the driving code reads of the town around it: the room manager's flags through the
// device's screens::TownState (false while there is none to say otherwise), and whether the town
// root is the active one.
namespace engine {
class Device;
}

namespace driving {

bool playerSpwaned(engine::Device& device);
bool iSThereAWindowOnAfullScreenMode(engine::Device& device);
// The town root is the active root; a scene without one (the flat ground) counts as the town.
bool townRootActive(engine::Device& device);

}  // namespace driving
