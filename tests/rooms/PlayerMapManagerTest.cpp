// The town map on phones in a room: the map button opens the map camera full screen and the room
// manager's closeWindows closes it; every avatar and car carries markers that only the map camera
// draws, with the local player's icons apart from the others', and that keep their size on screen
// and lie flat as the map zooms, the username labels taking the character icons' place zoomed in.
#include <gtest/gtest.h>

#include <cmath>

#include "driving/ZelvanCarMapSignal.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/Text.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextMesh.h"
#include "platform/realtime/NetworkView.h"
#include "rooms/PlayerMapManager.h"
#include "rooms/zelvanNetworkManager.h"
#include "support/TownHarness.h"

using rooms::PlayerMapManager;
using driving::ZelvanCarMapSignal;
using townsupport::TownHarness;
using townsupport::TownPhone;

namespace {

PlayerMapManager& mapOf(const TownPhone& p) { return *p.town->find("Main Camera")->getComponent<PlayerMapManager>(); }

// The marker of this kind below an avatar or car object.
ZelvanCarMapSignal* marker(engine::GameObject* root, const char* name) {
  engine::GameObject* go = root ? root->find(name) : nullptr;
  return go ? go->getComponent<ZelvanCarMapSignal>() : nullptr;
}

std::string textureOf(const ZelvanCarMapSignal* m) {
  const engine::Renderer* r = m ? m->rend.get() : nullptr;
  return r && r->material && r->material->texture ? r->material->texture->name() : std::string();
}

}  // namespace

class PlayerMapManagerTest : public ::testing::Test {
 protected:
  TownHarness h;
};

TEST_F(PlayerMapManagerTest, TheMapOpensOverThePlayAndEveryPlayersMarkersFollowItsZoom) {
  TownPhone& alice = h.addTownPhone("alice", {"2-1-1-2"});
  TownPhone& bob = h.addTownPhone("bob", {"2-1-1-2"});
  PlayerMapManager& map = mapOf(alice);
  map.showMapGuiEvent();
  EXPECT_FALSE(PlayerMapManager::shared(alice.device()).isMapOn) << "only a spawned player opens the map";
  ASSERT_TRUE(h.enterNearestRoom({&alice, &bob}));

  ASSERT_TRUE(h.tap(alice, "MapWindow/MapButton"));
  EXPECT_TRUE(PlayerMapManager::shared(alice.device()).isMapOn);
  EXPECT_TRUE(map.mapCamera->enabled());
  EXPECT_FALSE(alice.manager().mainCamera->enabled());
  EXPECT_TRUE(rooms::zelvanNetworkManager::shared(alice.device()).iSThereAWindowOnAfullScreenMode);
  EXPECT_EQ(map.mapDashboard->alpha, 1);
  EXPECT_EQ(map.legend->text, "Map legend");
  // Only the map camera draws the markers.
  const int layer = alice.manager().player->find("MapSign")->layer();
  EXPECT_TRUE(map.mapCamera->drawsLayer(layer));
  EXPECT_FALSE(alice.manager().mainCamera->drawsLayer(layer));

  // Alice's own icons and Bob's, on Alice's phone; Bob's label names him.
  engine::GameObject* bobsAvatar = nullptr;
  for (auto* label : alice.device().world().findObjectsOfType<ZelvanCarMapSignal>())
    if (label->isUsernameSign && label->characterMapUsernameTextMeshComponent->text == "bob")
      bobsAvatar = label->gameObject().parent();
  ASSERT_NE(bobsAvatar, nullptr) << "a label with Bob's name";
  EXPECT_EQ(textureOf(marker(alice.manager().player.get(), "MapSign")), "textures/map/characterLocal.png");
  EXPECT_EQ(textureOf(marker(alice.manager().playerCar.get(), "MapSign")), "textures/map/carLocal.png");
  EXPECT_EQ(textureOf(marker(bobsAvatar, "MapSign")), "textures/map/characterOther.png");
  // Both players' cars, on both phones: each phone shows its own car's arrow and the other's.
  struct CarCase {
    const TownPhone* viewer;
    const TownPhone* owner;
    const char* texture;
  };
  for (const CarCase c : {CarCase{&alice, &alice, "textures/map/carLocal.png"},
                          {&alice, &bob, "textures/map/carOther.png"},
                          {&bob, &bob, "textures/map/carLocal.png"},
                          {&bob, &alice, "textures/map/carOther.png"}}) {
    const int ownerActor = c.owner->rt().localActorId();
    std::vector<std::string> seen;
    for (auto* m : c.viewer->device().world().findObjectsOfType<ZelvanCarMapSignal>())
      if (m->isCarSign && m->currentNetworkView && m->currentNetworkView->ownerActorId() == ownerActor)
        seen.push_back(textureOf(m));
    EXPECT_EQ(seen, std::vector<std::string>{c.texture})
        << c.owner->name << "'s car on " << c.viewer->name << "'s phone: one marker, the right arrow";
  }

  ZelvanCarMapSignal* character = marker(alice.manager().player.get(), "MapSign");
  ZelvanCarMapSignal* label = marker(alice.manager().player.get(), "MapUsername");
  ZelvanCarMapSignal* car = marker(alice.manager().playerCar.get(), "MapSign");
  // A car leaning in a drift: its marker lies flat all the same and keeps its heading.
  alice.manager().playerCar->transform().setEulerAngles({0, 30, 20});
  struct Case {
    float size;
    engine::Vec3 character, label, car;
  };
  for (const Case& c : {Case{900, {90, 0.1f, 180}, {0, 0, 1}, {60, 0.1f, 60}},
                        Case{800, {0, 0.1f, 0}, {400, 400, 1}, {800.f / 15, 0.1f, 800.f / 15}},
                        Case{3600, {360, 0.1f, 720}, {0, 0, 1}, {240, 0.1f, 240}}}) {
    map.mapCamera->orthographicSize = c.size;
    h.stepFor(2);
    for (auto [m, want] : {std::pair{character, c.character}, {label, c.label}, {car, c.car}}) {
      const engine::Vec3 got = m->transform().localScale();
      EXPECT_NEAR(got.x, want.x, 0.01f) << "S " << c.size << ", " << m->gameObject().name();
      EXPECT_NEAR(got.y, want.y, 0.01f) << "S " << c.size << ", " << m->gameObject().name();
      EXPECT_NEAR(got.z, want.z, 0.01f) << "S " << c.size << ", " << m->gameObject().name();
    }
    const engine::Vec3 flat = car->transform().eulerAngles();
    EXPECT_NEAR(std::fmod(flat.x + 180, 360) - 180, 0, 0.5f) << c.size;
    EXPECT_NEAR(std::fmod(flat.z + 180, 360) - 180, 0, 0.5f) << c.size;
    const float heading = alice.manager().playerCar->transform().eulerAngles().y;
    EXPECT_NEAR(std::fmod(flat.y - heading + 540, 360) - 180, 0, 2) << "the car's heading";
  }
  EXPECT_NEAR(label->transform().eulerAngles().x, 90, 0.5f) << "the label faces the map camera";

  // A reset closes every window of the town, the map among them.
  rooms::zelvanNetworkManager::shared(alice.device()).closeWindows.invoke();
  EXPECT_FALSE(PlayerMapManager::shared(alice.device()).isMapOn);
  EXPECT_FALSE(map.mapCamera->enabled());
  EXPECT_TRUE(alice.manager().mainCamera->enabled());
  EXPECT_EQ(map.mapDashboard->alpha, 0);
  EXPECT_FALSE(rooms::zelvanNetworkManager::shared(alice.device()).iSThereAWindowOnAfullScreenMode);
}
