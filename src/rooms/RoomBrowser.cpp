/*
 * Draws the room browser with immediate-mode GUI calls and turns its buttons into create and join
 * requests to the realtime client. start builds the skin, bar textures and layout that the drawing
 * uses. fixedStep copies the client's rooms into roomList, which the drawing reads through
 * shownRooms, filtered by the search text. Each draw writes the fields' text back, so the next one
 * shows what was typed. A request sets showProgress, and countProgress then moves the bar as the
 * connection changes state.
 */
#include "rooms/RoomBrowser.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Utf8.h"
#include "engine/core/Device.h"
#include "engine/gui/Gui.h"
#include "engine/input/Input.h"
#include "engine/render/Texture.h"
#include "platform/realtime/RealtimeClient.h"
#include "platform/text/ArabicShaper.h"
#include "rooms/AccountLink.h"
#include "rooms/SwearWords.h"
#include "rooms/zelvanNetworkManager.h"
#include "strings/zelvan_strings.h"

namespace rooms {

using engine::Rect;

namespace {

// Case folding for the room search: ASCII, Latin-1, Greek and Cyrillic capitals (the scripts
// whose room names have case; Arabic has none).
char32_t foldCase(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  // These capitals lie 80 below their small letters, not 32: U+0401 becomes U+0451.
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

std::u32string folded(std::string_view text) {
  std::u32string s = engine::utf8::decode(text);
  for (auto& c : s) c = foldCase(c);
  return s;
}

engine::Bitmap barBitmap(engine::Color fill, engine::Color edge) {
  engine::Bitmap b(64, 8, fill);
  for (int x = 0; x < 64; ++x) b.setPixel(x, 0, edge), b.setPixel(x, 7, edge);
  for (int y = 0; y < 8; ++y) b.setPixel(0, y, edge), b.setPixel(63, y, edge);
  return b;
}

int32_t roomSizeLimit(engine::Device& device) {
  const AccountLink* account = AccountLink::of(device);
  // Without an account the limit is 0, and createRoomFromBrowser then refuses every size, since it
  // also asks for at least 3.
  return account ? account->maxNumOfPlayerInRoom() : 0;
}

}  // namespace

realtime::RealtimeClient& RoomBrowser::client() const { return realtime::RealtimeClient::of(*device_); }

void RoomBrowser::start() {
  const auto& screen = device_->screen();
  computeBrowserGeometry(screen.width, screen.height);
  skin = std::make_shared<engine::GuiSkin>();
  setSkinSizes(screen.height);
  emptyBarTexture = std::make_shared<engine::Texture>(barBitmap({0.12f, 0.12f, 0.14f, 0.9f}, {0.6f, 0.6f, 0.65f, 1}), "emptyBar");
  fullBarTexture = std::make_shared<engine::Texture>(barBitmap({0.2f, 0.75f, 0.35f, 1}, {0.6f, 0.6f, 0.65f, 1}), "fullBar");
}

void RoomBrowser::fixedStep(float step) {
  // An empty list is retried on every step instead of waiting for the timer, so the first rooms
  // show soon after the client has them.
  if (roomList.empty()) {
    rebuildRoomList();
    sortRoomList();
  }
  palayrInRoomsCounter -= step;
  if (palayrInRoomsCounter < 0) {
    // Only the counts change here; the order stays until the next rebuild, so rows do not move
    // about under the player's finger.
    updatePlayerCount();
    palayrInRoomsCounter = 5;
  }
  timer -= step;
  if (timer < 0) {
    rebuildRoomList();
    sortRoomList();
    timer = 30;
  }
  if (searchInputString != searchInputStringHolder) {
    searchInputStringHolder = searchInputString;
    // A new filter may leave fewer rows than the old offset reaches, so the view goes back to the
    // top.
    scrollPosition.y = 0;
  }
}

void RoomBrowser::scrollByTouch(const engine::Input& input, float deltaTime) {
  if (input.touchCount() > 0) {
    const engine::Touch& touch = input.getTouch(0);
    if (touch.phase == engine::TouchPhase::Moved) {
      // Scales the movement from the touch's own interval to the frame: 0.016 / 0.032 gives 0.5,
      // so half of deltaPosition is scrolled. A zero interval gives infinity or NaN, which the
      // next line turns into 1.
      dt = deltaTime / touch.deltaTime;
      if (touch.deltaTime == 0 || !std::isfinite(dt)) dt = 1;
      glassDelta = touch.deltaPosition * dt;
      touchDelta = dt;
      scrollPosition.y += glassDelta.y;
    }
  } else if (touchDelta > 0) {
    // With no finger down the list glides on. For glassDelta.y 30 and touchDelta 1 the first step
    // is 30 * 0.5 / 15 = 1; touchDelta then loses 35%, so the next is 0.65.
    scrollPosition.y += glassDelta.y * (touchDelta * 0.5f) / 15;
    touchDelta -= 0.35f * touchDelta;
    if (touchDelta < 0) touchDelta = 0;
  }
}

// ---- the list --------------------------------------------------------------------------------

void RoomBrowser::rebuildRoomList() {
  roomList.clear();
  // The first name is shaped for display; the second stays as the service spells it, for joining,
  // searching and matching.
  for (const auto& room : client().roomList())
    roomList.push_back(localRoomInfo{platform::text::ArabicShaper::fix(room.name), room.name, room.playerCount,
                                     room.maxPlayers});
}

void RoomBrowser::sortRoomList() {
  std::sort(roomList.begin(), roomList.end(),
            [](const localRoomInfo& a, const localRoomInfo& b) { return a.playerCount > b.playerCount; });
}

void RoomBrowser::updatePlayerCount() {
  const auto& rooms = client().roomList();
  // A room that has gone from the client keeps its row and last count until the list is rebuilt.
  for (auto& row : roomList)
    for (const auto& room : rooms)
      if (room.name == row.nameNotFixed) row.playerCount = room.playerCount;
}

// The pointers lead into roomList and hold only until it is rebuilt. An untouched placeholder text
// counts as no search.
std::vector<const localRoomInfo*> RoomBrowser::shownRooms() const {
  std::vector<const localRoomInfo*> shown;
  const auto& strings = strings::zelvan_strings::of(*device_);
  const bool all = searchInputString.empty() || searchInputString == strings.roomSearchDeafultString;
  const std::u32string needle = folded(searchInputString);
  for (const auto& row : roomList)
    if (all || folded(row.nameNotFixed).find(needle) != std::u32string::npos) shown.push_back(&row);
  return shown;
}

// With a limit of 20, "1x2" gives "12", "50" gives "20" and "1" gives "3". An empty field stays
// empty so that it can be retyped, and 100 or more passes unchanged, left to the check in
// createRoomFromBrowser.
std::string RoomBrowser::cleanPlayersField(const std::string& field, int32_t maxNumOfPlayerInRoom) {
  std::string digits;
  for (char c : field)
    if (c >= '0' && c <= '9') digits += c;
  if (digits.empty()) return digits;
  // A field longer than the two characters it takes reads as more than 99.
  const long n = digits.size() > 6 ? 1000000 : std::stol(digits);
  if (n <= 99 && n > maxNumOfPlayerInRoom) return std::to_string(maxNumOfPlayerInRoom);
  if (n <= 2) return "3";
  return digits;
}

void RoomBrowser::createRoomFromBrowser(const std::string& lobby) {
  auto& s = zelvanNetworkManager::shared(*device_);
  const std::string& field = zelvanNetworkManager::defaultNumberOfPlayers(*device_);
  if (field.empty()) return;
  const int32_t limit = roomSizeLimit(*device_);
  // Seven digits or more count as 1000000, which keeps std::stol from throwing on overflow and
  // fails the check below.
  const long wanted = field.size() > 6 ? 1000000 : std::stol(field);
  s.numOfPlayers = static_cast<uint8_t>(wanted);
  // Tests wanted and not the stored byte, because the cast wraps: 300 would become 44 and could
  // look valid.
  if (wanted < 3 || wanted > limit || wanted > 255) return;
  roomName = SwearWords::profanityFilter(roomName);
  realtime::RoomOptions options;
  options.open = true;
  options.visible = true;
  options.publishUserId = true;
  options.maxPlayers = s.numOfPlayers;
  if (client().createRoom(roomName, options, lobby)) showProgress = true;
}

void RoomBrowser::joinRoomFromBrowser(const localRoomInfo& row, const std::string& version) {
  const std::string name = row.nameNotFixed;  // the row goes away with the refresh below
  client().joinRoom(name);
  showProgress = true;
  updatePlayerCount();
  // The client answers false, and does nothing, while it is connected or connecting.
  client().connect(version);
}

// ---- drawing ---------------------------------------------------------------------------------

void RoomBrowser::computeBrowserGeometry(int screenWidth, int screenHeight) {
  // Nearly all rectangles are built from a fifth of the screen, rounded down. On 1920 x 1080 that
  // is 384 by 216, so W is 1152 and H 648, and the list box starts at 288, 72 and is 1344 wide.
  scrollPosX = static_cast<float>(screenWidth / 5);
  scrollPosY = static_cast<float>(screenHeight / 5);
  qScreeWidth = 3 * scrollPosX;
  qScreenHeight = 3 * scrollPosY;
  const float X = scrollPosX, Y = scrollPosY, W = qScreeWidth, H = qScreenHeight;
  roomListBoxRect = {0.75f * X, Y / 3, W + 0.5f * X, H};
  roomListIsEmptyLabelRect = {X, 0.5f * H, W, 0.5f * Y};
  roomListScrollingRect = {X, Y, W + X / 5, H - Y};
  roomListScrollingAreaRect = {0, 0, W, H};
  roomListCellBoxRect = {0, 0, 3 * X, 0.5f * Y};
  roomListCellLabelRect = {0, 0, 2.5f * X, 0.5f * Y};
  roomListCellButtonRect = {2.5f * X, 0, 0.5f * X, 0.5f * Y};
  searchTextfeildRect = {X, 0.6f * Y, 3 * X, Y / 3};
  creationBoxRect = {0.75f * X, H + 0.5f * Y, W + 0.5f * X, Y + Y / 3};
  nameLabelRect = {X + 2 * W / 3, H + Y / 1.7f, W / 3, Y / 3};
  roomNameFieldRect = {X + W / 7, H + Y / 1.7f, 0.5f * W, Y / 3};
  playersLabelRect = {X + 2 * W / 3, H + Y, W / 3, Y / 3};
  playersFieldRect = {X + W / 7, H + Y, 0.5f * W, Y / 3};
  createButtonRect = {X + W / 7, H + Y + Y / 2.5f, 2.5f * X, Y / 3};
  pos = {0.75f * X, 3 * Y + Y / 5};
  size = {W + 0.5f * X, Y / 2.5f};
  connectionFailedBoxRect = {0.75f * X, Y / 3, W + 0.5f * X, H + 1.5f * Y};
  backButtonRect = {static_cast<float>(screenWidth / 40), static_cast<float>(screenHeight / 40),
                    static_cast<float>(screenWidth / 8), static_cast<float>(screenHeight / 12)};
  geometryWidth_ = screenWidth;
  geometryHeight_ = screenHeight;
}

void RoomBrowser::setSkinSizes(int screenHeight) {
  const int text = screenHeight / 30;
  skin->fontSize = text;
  skin->box.fontSize = skin->label.fontSize = skin->button.fontSize = skin->textField.fontSize = text;
  skin->box.alignment = engine::TextAnchor::UpperCenter;
  skin->label.wordWrap = true;
  // Copied once the label has its final settings, so the style inherits the wrapping and changes
  // only name and size.
  smallStyle_ = std::make_shared<engine::GuiStyle>(skin->label);
  smallStyle_->name = "small";
  smallStyle_->fontSize = screenHeight / 15;
  skin->customStyles = {*smallStyle_};
}

void RoomBrowser::fitScreen() {
  const auto& screen = device_->screen();
  if (screen.width == geometryWidth_ && screen.height == geometryHeight_) return;
  computeBrowserGeometry(screen.width, screen.height);
  if (skin) setSkinSizes(screen.height);
}

void RoomBrowser::draw(const std::string& lobby, const std::string& version) {
  if (skin) engine::GUI::setSkin(skin);
  auto& c = client();
  const auto& strings = strings::zelvan_strings::of(*device_);
  if (c.connected()) {
    if (!c.inRoom()) drawConnectedView(lobby, version);
  } else if (connectFailed) {
    engine::GUI::box(connectionFailedBoxRect, strings.connectionFailedLabelText);
  }
  countProgress(c.stateName());
}

void RoomBrowser::countProgress(const std::string& state) {
  if (!showProgress || state == serviceStateSwitch) return;
  // Five changes of state fill the bar. The lobby adds nothing but is still remembered, so the
  // state after it counts as a change.
  if (state != "JoinedLobby") progress += 0.2f;
  serviceStateSwitch = state;
}

void RoomBrowser::drawConnectedView(const std::string& lobby, const std::string& version) {
  using engine::GUI;
  auto& c = client();
  const auto& strings = strings::zelvan_strings::of(*device_);
  const int32_t limit = roomSizeLimit(*device_);

  GUI::box(roomListBoxRect, strings.listOfRoomsTitleText);
  // The fields come before the list so that they keep their place among the controls while the
  // number of rows changes (the player may be typing in them).
  searchInputString = GUI::textField(searchTextfeildRect, searchInputString, kRoomNameChars);

  GUI::box(creationBoxRect);
  GUI::label(nameLabelRect, strings.nameLabelText);
  roomName = GUI::textField(roomNameFieldRect, roomName, kRoomNameChars);
  engine::GuiStyle players = GUI::skin().label;
  players.fontSize = device_->screen().height / 41;
  GUI::label(playersLabelRect,
             "(" + std::to_string(limit) + strings.numOfPlayersInRoom + ") " + strings.numOfPlayersInRoomLabelText,
             &players);
  std::string& field = zelvanNetworkManager::defaultNumberOfPlayers(*device_);
  // Cleaned on every draw, so the create button below finds the field either empty or made of
  // digits only.
  field = cleanPlayersField(GUI::textField(playersFieldRect, field, kPlayersFieldChars), limit);
  if (GUI::button(createButtonRect, strings.createRoomLabelText)) createRoomFromBrowser(lobby);

  if (!c.roomList().empty()) {
    // Rows are spaced wider than they are tall: on a screen 1080 high, 216 / 1.7 is about 127
    // against a cell of 108, which leaves a gap of 19.
    const float rowHeight = scrollPosY / 1.7f;
    Rect content = roomListScrollingAreaRect;
    content.height = rowHeight * static_cast<float>(roomList.size());
    scrollPosition = GUI::beginScrollView(roomListScrollingRect, scrollPosition, content);
    // The loop only notes the pressed row; the join waits until endScrollView has closed the view
    // and the rows are no longer being walked.
    const localRoomInfo* join = nullptr;
    float y = 0;
    for (const localRoomInfo* row : shownRooms()) {
      Rect box = roomListCellBoxRect, label = roomListCellLabelRect, button = roomListCellButtonRect;
      box.y = label.y = button.y = y;
      GUI::box(box);
      GUI::label(label, row->name + " \n" + std::to_string(row->playerCount) + "/" + std::to_string(row->maxPlayers));
      if (GUI::button(button, strings.joinButtonText)) join = row;
      y += rowHeight;
    }
    GUI::endScrollView();
    if (join) joinRoomFromBrowser(*join, version);
  } else if (!showProgress) {
    GUI::label(roomListIsEmptyLabelRect, strings.emptyRoomListText);
  }

  if (showProgress) {
    GUI::drawTexture({pos.x, pos.y, size.x, size.y}, emptyBarTexture);
    // progress can grow past 1, so it is clamped to keep the fill inside the empty bar; at 0.4 a
    // bar 1344 wide is filled to 537.6.
    GUI::drawTexture({pos.x, pos.y, size.x * std::clamp(progress, 0.0f, 1.0f), size.y}, fullBarTexture);
  }
}

}  // namespace rooms
