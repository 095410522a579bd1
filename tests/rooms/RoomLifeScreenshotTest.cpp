// What a player sees of life in the room on a window (Xvfb): the chat window with an Arabic and
// an English line, the player list ranking three players, and the map with the players' markers
// and their cars' arrows. The pictures are written to
// BRAKORA_SCREENSHOT_DIR when it is set, to look at them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/GameObject.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/ScrollRect.h"
#include "engine/gui/Text.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "platform/realtime/RealtimeClient.h"
#include "rooms/ChatManager.h"
#include "rooms/PlayerMapManager.h"
#include "rooms/ZelvanPlayerList.h"
#include "rooms/zelvanNetworkManager.h"
#include "support/TownWindowFixture.h"

using townsupport::TownPhone;

namespace {

constexpr int kWidth = 1280, kHeight = 720;  // the fixture's window

// Pixels of a screen rectangle (from the bottom left, as the canvas has it) near a colour.
int pixelsNear(const engine::Bitmap& b, const engine::Rect& bottomLeft, engine::Color c, int tolerance) {
  int n = 0;
  const int y0 = kHeight - static_cast<int>(bottomLeft.yMax()), y1 = kHeight - static_cast<int>(bottomLeft.y);
  for (int y = std::max(0, y0); y < std::min(kHeight, y1); ++y)
    for (int x = std::max(0, static_cast<int>(bottomLeft.x)); x < std::min(kWidth, static_cast<int>(bottomLeft.xMax())); ++x) {
      const auto p = b.pixel(x, y);
      n += std::abs(p[0] - c.r * 255) <= tolerance && std::abs(p[1] - c.g * 255) <= tolerance &&
           std::abs(p[2] - c.b * 255) <= tolerance;
    }
  return n;
}

const std::string kArabicLine = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD9\x83\xD9\x85 \xD9\x81\xD9\x8A "
                                "\xD8\xA7\xD9\x84\xD8\xB1\xD9\x8A\xD8\xA7\xD8\xB6";  // مرحبا بكم في الرياض

}  // namespace

class RoomLifeScreenshotTest : public townsupport::TownWindowFixture {
 protected:
  rooms::ChatManager& chatOf(TownPhone& p) { return *p.town->find("Main Camera")->getComponent<rooms::ChatManager>(); }
};

TEST_F(RoomLifeScreenshotTest, TheChatShowsAnArabicAndAnEnglishLine) {
  TownPhone& sami = h.addTownPhone("sami", {"2-1-1-2"});
  ASSERT_TRUE(h.enterNearestRoom({alice, &sami}));
  ASSERT_TRUE(h.tap(*alice, "ChatWindow/Closed/Open"));
  chatOf(sami).sendChatMessage(rooms::chatChannel::room, kArabicLine, "");
  chatOf(sami).sendChatMessage(rooms::chatChannel::room, "Good evening, who wants to drift on the main street?", "");
  ASSERT_TRUE(h.until([&] { return chatOf(*alice).activeCells() >= 4; }, 20));
  // The lines fade in (over unscaled time, so a few frames more on a busy machine).
  ASSERT_TRUE(h.until([&] {
    for (const auto& cell : chatOf(*alice).chatCellStructArray)
      for (const engine::Text* t : {cell.usernameAndTitleText.get(), cell.message.get(), cell.announcment.get()})
        if (t && cell.chatCellGameobject->activeSelf() && !t->text.empty() && t->color.a < 1) return false;
    return true;
  }, 20));
  h.stepFor(3);
  const engine::Bitmap& b = frame();
  keep(b, "chat.png");
  ASSERT_EQ(b.width, kWidth);
  // The lines stand in white on the window's dark glass, the senders in orange.
  const engine::Rect window = chatOf(*alice).chatScrollRect->getComponent<engine::RectTransform>()->screenRect();
  // The window shows the newest three lines and a part of the fourth (about 450 such pixels).
  EXPECT_GT(pixelsNear(b, window, {1, 1, 1, 1}, 40), 300) << "the text of the lines";
  EXPECT_GT(pixelsNear(b, window, {0.98f, 0.72f, 0.28f, 1}, 50), 100) << "the senders' names";
}

TEST_F(RoomLifeScreenshotTest, ThePlayerListRanksTheRoom) {
  TownPhone& sami = h.addTownPhone("sami", {"2-1-1-2"});
  TownPhone& noor = h.addTownPhone("noor", {"2-1-1-2"});
  ASSERT_TRUE(h.enterNearestRoom({alice, &sami, &noor}));
  sami.rt().setLocalPlayerProperties({{"drift", realtime::Value(int32_t{4820})}});
  noor.rt().setLocalPlayerProperties({{"drift", realtime::Value(int32_t{1275})}});
  alice->rt().setLocalPlayerProperties({{"drift", realtime::Value(int32_t{2310})}});
  alice->account->record.timeStamp = 1000;  // a record from the server: kicking is on
  ASSERT_TRUE(h.tap(*alice, "PlayerList/ShowButton"));
  auto& list = *alice->town->find("Main Camera")->getComponent<rooms::ZelvanPlayerList>();
  ASSERT_TRUE(h.until([&] { return list.playerRows[2].username->text == "noor" && list.canKick; }, 20));
  h.stepFor(5);
  const engine::Bitmap& b = frame();
  keep(b, "player-list.png");
  ASSERT_EQ(b.width, kWidth);
  // Alice ranks second: her row is the yellow one.
  const engine::Rect second = list.playerRows[1].rowGameobject->getComponent<engine::RectTransform>()->screenRect();
  const engine::Rect first = list.playerRows[0].rowGameobject->getComponent<engine::RectTransform>()->screenRect();
  EXPECT_GT(pixelsNear(b, second, list.rowBackgroundTarvexYellow, 30), 5000) << "the local row";
  EXPECT_LT(pixelsNear(b, first, list.rowBackgroundTarvexYellow, 30), 100);
  EXPECT_GT(pixelsNear(b, first, list.textGreenColor, 60), 30) << "a green kick button on Sami's row";
}

TEST_F(RoomLifeScreenshotTest, TheMapShowsThePlayersMarkers) {
  TownPhone& sami = h.addTownPhone("sami", {"2-1-1-2"});
  ASSERT_TRUE(h.enterNearestRoom({alice, &sami}));
  ASSERT_TRUE(h.tap(*alice, "MapWindow/MapButton"));
  auto& map = *alice->town->find("Main Camera")->getComponent<rooms::PlayerMapManager>();
  ASSERT_TRUE(rooms::PlayerMapManager::shared(alice->device()).isMapOn);
  // Over the two players, zoomed out enough for the character icons; Alice's car a little apart.
  const engine::Vec3 mine = alice->manager().player->transform().position();
  // Facing north (+z, the map's up), so its arrow points up.
  alice->manager().playerCar->transform().setPositionAndRotation(mine + engine::Vec3{250, 2, 120}, engine::identityQuat());
  alice->manager().player->transform().setPosition(mine + engine::Vec3{-150, 0, 0});
  map.mapCamera->transform().setPosition({mine.x + 100, 1500, mine.z});
  map.mapCamera->orthographicSize = 900;
  h.stepFor(10);
  const engine::Bitmap& b = frame();
  keep(b, "map.png");
  ASSERT_EQ(b.width, kWidth);
  const engine::Rect screen{0, 0, static_cast<float>(kWidth), static_cast<float>(kHeight)};
  EXPECT_GT(pixelsNear(b, screen, engine::Color::rgb(250, 196, 40), 40), 150) << "the local player's icons";
  EXPECT_GT(pixelsNear(b, screen, engine::Color::rgb(70, 150, 250), 40), 50) << "the other player's character icon";
  // Below the counters and right of the legend, the other player's car arrow is the only white.
  EXPECT_GT(pixelsNear(b, engine::Rect{340, 0, kWidth - 340.f, kHeight - 130.f}, engine::Color::rgb(240, 240, 240), 30), 30)
      << "the other player's car arrow";
  // Alice's car faces north, the map's up: its arrow's tip points up, so the arrow's wide half is
  // the lower one.
  const engine::Vec3 arrow = map.mapCamera->worldToScreenPoint(alice->manager().playerCar->find("MapSign")->transform().position());
  const float half = 900.f / 15 / 2 * kHeight / (2 * 900.f);  // half the arrow's size on the screen (px)
  const int upper = pixelsNear(b, engine::Rect{arrow.x - half, arrow.y, 2 * half, half}, engine::Color::rgb(250, 196, 40), 40);
  const int lower = pixelsNear(b, engine::Rect{arrow.x - half, arrow.y - half, 2 * half, half}, engine::Color::rgb(250, 196, 40), 40);
  EXPECT_GT(lower, upper + 10) << "the arrow points along the car (upper " << upper << ", lower " << lower << ")";
}
