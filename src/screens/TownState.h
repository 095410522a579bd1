#pragma once
// What the screens and the driving controls read of the town: whether the room service is
// connected and ready, the player is in a room, the local player's car and avatar are spawned,
// a full-screen window is open, and the matchmaking mode the landing menu chose. The room
// manager installs it (rooms); the flat driving ground installs one that only says "spawned".
// With none installed none of it is so, and the mode is the nearest room's.
#include <cstdint>

#include "engine/core/Link.h"

namespace screens {

class TownState : public engine::Link<TownState> {
 public:
  virtual bool roomServiceConnectedAndReady() const = 0;
  virtual bool inRoom() const = 0;
  virtual bool playerSpwaned() const = 0;
  virtual bool iSThereAWindowOnAfullScreenMode() const = 0;
  virtual int32_t gameMode() const = 0;  ///< 1 choose a room in the room browser, 2 the nearest room
};

}  // namespace screens
