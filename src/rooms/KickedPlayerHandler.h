#pragma once
// On the landing menu: each time the menu shows after this player was kicked out of a room (the
// player list stored the kicker's name under "GKOBOP"), the kicked-out pop-up names the kicker,
// once; the stored name goes.
#include "engine/core/Component.h"

namespace rooms {

class KickedPlayerHandler : public engine::Component {
  ENGINE_COMPONENT(KickedPlayerHandler)
 public:
  void onEnable() override;
};

}  // namespace rooms
