// What a player sees on a window (Xvfb): the room browser listing the lobby's rooms, the town
// after the player's car and avatar appeared, and another player's name over its avatar. The pictures are written to BRAKORA_SCREENSHOT_DIR
// when it is set, to look at them. Without a virtual display the cases skip.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/TownWindowFixture.h"
#include <glm/geometric.hpp>

#include "driving/SmoothFollowCSharp.h"
#include "engine/core/GameObject.h"
#include "engine/gui/GuiSystem.h"
#include "engine/gui/RectTransform.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/TextMesh.h"
#include "engine/render/Texture.h"
#include "platform/realtime/RealtimeClient.h"
#include "rooms/zelvanNetworkManager.h"
#include "strings/zelvan_strings.h"
#include "support/TownHarness.h"
#include "support/XvfbDisplay.h"

using townsupport::TownPhone;

namespace {

// Pixels of a region close to a colour (0..255 channels).
int pixelsNear(const engine::Bitmap& b, int x0, int y0, int x1, int y1, int r, int g, int bl, int tolerance) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const auto p = b.pixel(x, y);
      n += std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - bl) <= tolerance;
    }
  return n;
}

int brightPixels(const engine::Bitmap& b, const engine::Rect& r) {
  int n = 0;
  for (int y = static_cast<int>(r.y); y < static_cast<int>(r.yMax()); ++y)
    for (int x = static_cast<int>(r.x); x < static_cast<int>(r.xMax()); ++x) {
      const auto p = b.pixel(x, y);
      n += p[0] > 200 && p[1] > 200 && p[2] > 200;
    }
  return n;
}

}  // namespace

class TownScreenshotTest : public townsupport::TownWindowFixture {
 protected:
  // One after the other, so that each takes a free spot of its own.
  void spawnInTurn(std::initializer_list<TownPhone*> phones) {
    for (TownPhone* p : phones) {
      h.enterTown(*p, 2);
      ASSERT_TRUE(h.untilSpawned({p}));
    }
  }
  // The phone's next frame with its camera (the follow camera off) standing at `at`, looking at
  // `target`.
  const engine::Bitmap& lookFrom(TownPhone& phone, const engine::Vec3& at, const engine::Vec3& target) {
    engine::Device& device = phone.device();
    if (auto* follow = driving::SmoothFollowCSharp::instance(device)) follow->setEnabled(false);
    phone.manager().transform().setPosition(at);
    phone.manager().transform().lookAt(target);
    h.stepFor(2);
    engine::RenderSystem& r = engine::RenderSystem::of(device);
    r.setCaptureFrames(true);
    h.stepFor(1);
    r.setCaptureFrames(false);
    return r.lastFrame();
  }
  struct Window {
    TownPhone* phone;
    const char* file;
  };
};

TEST_F(TownScreenshotTest, TheRoomBrowserListsTheLobbysRooms) {
  // Three rooms of the lobby, one of them with an Arabic name.
  // Every phone is made before any connects: making one builds a whole town, and under a loaded
  // machine that can outlast the room service's 10 s time-out of the phones already connected.
  std::vector<TownPhone*> hosts;
  for (int i = 1; i <= 3; ++i) hosts.push_back(&h.addTownPhone("host" + std::to_string(i), {"2-1-1-2"}));
  int n = 0;
  for (const std::string room : {"Dunes", "Oasis", "\xD8\xA7\xD9\x84\xD8\xB1\xD9\x8A\xD8\xA7\xD8\xB6"}) {
    TownPhone& host = *hosts[n++];
    h.connect(*host.phone);
    realtime::RoomOptions o;
    o.maxPlayers = static_cast<uint8_t>(6 + n);
    ASSERT_TRUE(host.rt().createRoom(room, o, "4.2"));
    ASSERT_TRUE(h.until([&] { return host.rt().inRoom(); }));
  }
  rooms::zelvanNetworkManager::defaultNumberOfPlayers(alice->device()) = "10";
  h.enterTown(*alice, 1);
  ASSERT_TRUE(h.until([&] { return alice->manager().browser.roomList.size() == 3; }, 60));
  h.stepFor(3);
  const engine::Bitmap& b = frame();
  keep(b, "room-browser.png");
  ASSERT_EQ(b.width, kWidth);

  auto& m = alice->manager();
  // The list box is drawn over the town, the join buttons carry their text.
  int joins = 0;
  const std::string join = strings::zelvan_strings::of(alice->device()).joinButtonText;
  for (const auto& c : engine::GuiSystem::of(alice->device()).controls())
    if (c.label == join) {
      ++joins;
      EXPECT_GT(brightPixels(b, c.screenRect), 20) << "the text of a join button";
    }
  EXPECT_EQ(joins, 3);
  EXPECT_GT(brightPixels(b, m.browser.roomListBoxRect), 500) << "names, counts and buttons";
}

TEST_F(TownScreenshotTest, TheTownAfterSpawningShowsTheCar) {
  h.enterTown(*alice, 2);
  ASSERT_TRUE(h.untilSpawned({alice}));
  // The follow camera is not in the town yet: look at the spawn from behind the avatar.
  auto& m = alice->manager();
  const engine::Vec3 car = m.playerCar->transform().position();
  m.transform().setPosition(car + engine::Vec3{-1, 2.2f, -7});
  m.transform().lookAt(car + engine::Vec3{-0.8f, 0.8f, 0});
  h.stepFor(2);
  const engine::Bitmap& b = frame();
  keep(b, "town-after-spawn.png");
  ASSERT_EQ(b.width, kWidth);
  // The car's paint (lit) fills the middle below the horizon; the sky is above.
  const engine::Color paint = m.playerCar->find("Shell/Paint")->getComponent<engine::MeshRenderer>()->material->color;
  EXPECT_GT(pixelsNear(b, 400, 280, 880, 560, static_cast<int>(paint.r * 255), static_cast<int>(paint.g * 255),
                       static_cast<int>(paint.b * 255), 70),
            4000)
      << "the car";
  EXPECT_GT(pixelsNear(b, 0, 0, kWidth, 100, 143, 189, 235, 40), 20000) << "the sky";
  EXPECT_TRUE(rooms::zelvanNetworkManager::shared(alice->device()).playerSpwaned);
}

// Another player's name over its avatar, seen by a wide (16:9) and a narrow (4:3) window: the
// name faces the camera and stands above the avatar's head.
TEST_F(TownScreenshotTest, AnotherPlayersNameStandsOverItsAvatarOnWideAndNarrowWindows) {
  TownPhone& bob = h.addTownPhone("bob", {"2-1-1-2"});
  TownPhone& carol = h.addWindowedPhone("carol", {"2-1-1-2"}, 960, 720);
  spawnInTurn({&bob, alice, &carol});
  for (const Window w : {Window{alice, "town-labels-16x9.png"}, Window{&carol, "town-labels-4x3.png"}}) {
    SCOPED_TRACE(w.file);
    auto& m = w.phone->manager();
    engine::GameObject* other = nullptr;
    auto findBob = [&] {
      for (engine::GameObject* avatar : w.phone->roots("AlKingCharacter"))
        if (engine::GameObject* n = avatar->find("Username"); n && n->getComponent<engine::TextMesh>()->text == "bob")
          other = avatar;
      return other != nullptr;
    };
    ASSERT_TRUE(h.until(findBob, 30)) << "bob's avatar on this phone";
    // The camera stands 9 m in front of bob's avatar, looking at its chest.
    const engine::Vec3 at = other->transform().position();
    const engine::Vec3 front = other->transform().forward();
    const engine::Bitmap& b = lookFrom(*w.phone, at + front * 9.0f + engine::Vec3{0, 1.6f, 0}, at + engine::Vec3{0, 1.2f, 0});
    keep(b, w.file);
    engine::GameObject* name = other->find("Username");
    EXPECT_GT(glm::dot(name->transform().forward(), glm::normalize(name->transform().position() - m.transform().position())),
              0.99f)
        << "the name faces the camera";
    // The name's white letters above the avatar's head, in the middle of the picture's width.
    const int cx = b.width / 2, top = b.height / 10;
    EXPECT_GT(pixelsNear(b, cx - 120, top, cx + 120, b.height / 2, 255, 255, 255, 30), 40) << "the name's letters";
  }
}

// The town's street labels (green plates, Arabic over English) over the clothes shop and the gas
// station, and the road works with their blinking lamps, seen from the main street by a wide
// (16:9) and a narrow (4:3) window: each label stands over its place and stays inside the window.
TEST_F(TownScreenshotTest, TheStreetLabelsAndTheRoadWorksOnWideAndNarrowWindows) {
  TownPhone& carol = h.addWindowedPhone("carol", {"2-1-1-2"}, 960, 720);
  spawnInTurn({alice, &carol});
  for (const Window w : {Window{alice, "town-streets-16x9.png"}, Window{&carol, "town-streets-4x3.png"}}) {
    SCOPED_TRACE(w.file);
    const engine::Bitmap& b = lookFrom(*w.phone, {2912, 2.5f, 1398}, {2922, 5, 1470});
    keep(b, w.file);
    // The plates' green and the lit lamps' amber (two of the four are lit at any time).
    EXPECT_GT(pixelsNear(b, 0, 0, b.width, b.height, 5, 92, 56, 25), 3 * 4000) << "the plates of three labels";
    EXPECT_GT(pixelsNear(b, 0, 0, b.width, b.height, 255, 168, 26, 40), 20) << "the lamps";
    engine::GameObject* labels = w.phone->town->find("StreetLabels");
    ASSERT_NE(labels, nullptr);
    for (const char* name : {"ClothesShopLabel", "GasStationLabel", "RoadWorksLabel"}) {
      const engine::Vec2 at = labels->find(name)->getComponent<engine::RectTransform>()->screenPosition();
      EXPECT_GT(at.x, 0) << name;
      EXPECT_LT(at.x, static_cast<float>(b.width)) << name;
      EXPECT_GT(at.y, 0) << name;
      EXPECT_LT(at.y, static_cast<float>(b.height)) << name;
    }
  }
}
