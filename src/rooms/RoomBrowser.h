#pragma once
// The town's room browser, drawn with the immediate-mode GUI by the room manager while the player
// chooses a room (matchmaking mode 1) and is not spawned: the lobby's rooms, largest first, with
// a search field and a join button each; a room-name field, a players field and a create button;
// the progress bar while a chosen room is joined or made; and the connection-failed box. The
// room manager (zelvanNetworkManager) owns one and attaches it to its device.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/gui/Rect.h"

namespace engine {
class Device;
class GuiSkin;
struct GuiStyle;
class Input;
class Texture;
}  // namespace engine
namespace realtime {
class RealtimeClient;
}

namespace rooms {

// One row of the room browser.
struct localRoomInfo {
  std::string name;          ///< display form (Arabic shaped)
  std::string nameNotFixed;  ///< as the service has it: joined and searched by this
  int32_t playerCount = 0;
  int32_t maxPlayers = 0;
};

class RoomBrowser {
 public:
  static constexpr int kRoomNameChars = 20;
  static constexpr int kPlayersFieldChars = 2;

  // The device it draws on and whose room service it lists (the room manager's, at its awake).
  void attach(engine::Device& device) { device_ = &device; }

  std::string roomName = "Zelvan";  ///< the room-name field
  std::string serviceStateSwitch;   ///< the state last counted by the progress bar
  bool showProgress = false;
  float progress = 0;          ///< the progress bar's fill, 0..1
  bool connectFailed = false;  ///< scene: show the connection-failed box while not connected
  std::vector<localRoomInfo> roomList;
  std::string searchInputString, searchInputStringHolder;
  float timer = 15;                ///< s to the next full rebuild of the room list
  float palayrInRoomsCounter = 5;  ///< s to the next player-count refresh

  // Geometry (pixels from the top left), set at start from the screen.
  float scrollPosX = 0, scrollPosY = 0, qScreeWidth = 0, qScreenHeight = 0;
  engine::Rect roomListBoxRect, roomListIsEmptyLabelRect, roomListScrollingRect, roomListScrollingAreaRect,
      roomListCellBoxRect, roomListCellLabelRect, roomListCellButtonRect, searchTextfeildRect;
  engine::Rect creationBoxRect, nameLabelRect, roomNameFieldRect, playersLabelRect, playersFieldRect,
      createButtonRect, connectionFailedBoxRect;
  engine::Rect backButtonRect;  ///< back to the menu (the room manager's, until the player is in the town)
  engine::Vec2 pos{0, 0}, size{0, 0};  ///< the progress bar
  engine::Vec2 scrollPosition{0, 0};   ///< of the room list (y grows down the list)

  // Touch scrolling of the list: the glide after the finger lifts.
  float dt = 0;
  float touchDelta = 0;
  engine::Vec2 glassDelta{0, 0};

  // The GUI look (sizes set at start from the screen).
  std::shared_ptr<engine::GuiSkin> skin;
  std::shared_ptr<engine::Texture> emptyBarTexture, fullBarTexture;

  // The geometry and the look for the device's screen.
  void start();
  // One physics step of choosing: the list made when empty and rebuilt every 30 s (15 s the first
  // time), the player counts refreshed every 5 s, the list scrolled to the top when the search
  // changes.
  void fixedStep(float step);
  // Touch scrolling, with a glide that slows by 35 % a frame after the finger lifts.
  void scrollByTouch(const engine::Input& input, float deltaTime);
  // Draws the browser (the GUI pass); `lobby` is where a made room goes, `version` what a join
  // connects with.
  void draw(const std::string& lobby, const std::string& version);

  void rebuildRoomList();
  void sortRoomList();
  void updatePlayerCount();
  // The rows the list shows for the search text, in list order.
  std::vector<const localRoomInfo*> shownRooms() const;
  // The players field after its cleaning: digits only; above the limit (and at most 99) the
  // limit; at most 2 becomes "3".
  static std::string cleanPlayersField(const std::string& field, int32_t maxNumOfPlayerInRoom);
  // The progress bar's count: a fifth more at each change of the detailed connection state while
  // it is shown, except a change into "JoinedLobby".
  void countProgress(const std::string& stateName);
  // The create button: a room of the filtered name and the players field's limit, in `lobby`.
  void createRoomFromBrowser(const std::string& lobby);
  // A row's join button.
  void joinRoomFromBrowser(const localRoomInfo& row, const std::string& version);
  void computeBrowserGeometry(int screenWidth, int screenHeight);
  // The geometry and the font sizes made again when the window changed its size since.
  void fitScreen();

 private:
  void setSkinSizes(int screenHeight);
  realtime::RealtimeClient& client() const;
  void drawConnectedView(const std::string& lobby, const std::string& version);

  engine::Device* device_ = nullptr;
  std::shared_ptr<engine::GuiStyle> smallStyle_;
  int geometryWidth_ = 0, geometryHeight_ = 0;  ///< the screen the rectangles were made for
};

}  // namespace rooms
