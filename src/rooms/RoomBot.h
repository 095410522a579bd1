#pragma once
// The bot of `brakora --bot chat:TEXT` and `--bot kick:NAME` once the player is in a room (the
// menu's bot takes it into the nearest room first). It goes through the touches a player makes,
// logging each step as "bot: ...":
//   chat:TEXT  waits (up to kWaitForOthersSeconds) for someone else in the room, opens the chat
//              window, taps the field, types TEXT and presses send, once
//   kick:NAME  waits for NAME in the room and for the kick's cool-down to be over, opens the player
//              list, presses the kick button on NAME's row and then the buy pop-up's buy button
#include <string>

#include "engine/core/Component.h"

namespace rooms {

class RoomBot : public engine::Component {
  ENGINE_COMPONENT(RoomBot)
 public:
  static constexpr double kWaitForOthersSeconds = 20;

  std::string action;    ///< "chat" or "kick"
  std::string argument;  ///< the text or the name

  void update() override;

 private:
  enum class Stage { WaitSpawn, WaitOthers, OpenWindow, TapField, Type, Send, WaitTarget, OpenList, TapKick, Confirm, Done };
  void next(Stage stage, int frames = 3);
  // Taps the control whose object path ends with `pathEnd`; false when none takes touches now.
  bool tap(const std::string& pathEnd);

  Stage stage_ = Stage::WaitSpawn;
  double since_ = 0;
  int wait_ = 0;
};

}  // namespace rooms
