#pragma once
// The built-in bot scripts of `brakora --bot SCRIPT`. A bot plays through the paths a player's
// fingers take: it finds controls by their label or path in the GUI, taps them through Input and
// types into input fields with the keyboard.
//
//   claim:NAME         on the username screen, types NAME and presses enter. A phone that has a
//                      name already never shows that screen: once it is signed in with its name
//                      the bot says so and ends, done when that name is NAME, and otherwise
//                      failed, with an error line, stopping the program with exit code 1
//   nearest-room       once the player is authorised, presses the landing menu's nearest-room button
//   choose-room:NAME   once authorised, presses choose-room; in the room browser it searches for
//                      NAME and joins the first room listed, or, when none is listed after a few
//                      seconds, types NAME as the new room's name and presses create
//   drive              the nearest-room road; the seat bot (characters::SeatBot) walks the avatar
//                      to the player's own car, gets in (and out and in again, leaving it open),
//                      and the drive bot (driving::DriveBot, added beside this one) then drifts
//   ride:NAME          the nearest-room road; the seat bot walks the avatar to NAME's car, asks
//                      for a passenger seat and logs the car moving under it
//   shop:ID            the nearest-room road; the shop bot (shop::ShopBot) then buys product ID in
//                      its shop, equips it and leaves
//   refuel             the nearest-room road; the seat bot gets the player into its own car, the
//                      refuel bot (shop::RefuelBot) then drives it to the gas station and fills it up
//   chat:TEXT          the nearest-room road; the room bot (rooms::RoomBot, beside this one) then
//                      says TEXT once in the room's chat
//   kick:NAME          the nearest-room road; the room bot then pays to kick NAME out of the room
//   walk               the nearest-room road; the walk bot (characters::WalkBot) then walks the
//                      avatar away from its car, runs back with a jump and walks to the driver's door
//   buy-rubies:PACK    the nearest-room road; then presses the town's ruby counter, the buy button
//                      of the pack's card in the ruby store (PACK is its id, such as 100diamonds),
//                      waits for the server's credit and closes the store
//   ruby-store         the nearest-room road; then opens the ruby store and stays in it
//   back-to-menu       the nearest-room road; once in the room it presses the dashboard's settings
//                      button, then the settings window's main-menu button, and waits until the
//                      landing menu shows with the room left
// The first-run tutorial is skipped with its button first.
#include <string>

#include "engine/core/Component.h"

namespace app {

class ClientBot : public engine::Component {
  ENGINE_COMPONENT(ClientBot)
 public:
  struct Script {
    std::string action;    ///< "claim", "nearest-room", "choose-room", "drive", "walk", "shop", "refuel", "buy-rubies", "ruby-store", "chat", "kick", "back-to-menu"
    std::string argument;  ///< the name, the product id, the ruby pack or the chat line
  };
  // Throws std::invalid_argument for a script that is not one of ours.
  static Script parse(const std::string& text);

  Script script;
  // The script could not do what it was asked (the program then ends with exit code 1).
  bool failed() const { return failed_; }
  void update() override;

 private:
  enum class Stage { WaitScreen, TapField, Clear, Type, Typed, Done };
  Stage stage_ = Stage::WaitScreen;
  bool failed_ = false;
  // The phone signed in with the name it has, without the username screen.
  void alreadyNamed(const std::string& name);
  int wait_ = 0;  ///< frames to let a tap land before the next step

  // The room scripts.
  enum class RoomStage {
    WaitMenu, WaitLobby, Search, Searched, NameField, ClearName, Create, InRoom,
    OpenSettings, MainMenuButton, BackOnMenu, Done
  };
  void roomUpdate();
  RoomStage roomStage_ = RoomStage::WaitMenu;
  double since_ = 0;  ///< when the current room stage began (s)

  // The ruby store script, once in the room.
  enum class RubyStage { OpenStore, WaitStore, Buy, WaitCredit, Close, WaitClosed, Done };
  void rubyUpdate();
  RubyStage rubyStage_ = RubyStage::OpenStore;
  int32_t rubiesBefore_ = 0;
};

}  // namespace app
