// The search for a free spot for a new car: a grid walked row by row, where a car collider or a
// car seat within 3 m of a spot (at y = 2) takes it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "rooms/zelvanNetworkManager.h"
#include "support/DeviceFixture.h"
#include "support/TownHarness.h"

using engine::Vec3;

// Fills a world without a town with cars and asks the manager for a free spot after each change.
// The fixture keeps the manager on a switched-off object; the usual search covers 4 spots (x 2770
// to 2800, step 10) by 10 rows (z 1411 down to 1339, step 8). No frame is stepped between placing
// and searching, so a new collider has to count at once.
class SpawnSearchTest : public ::testing::Test, public testsupport::DeviceFixture {
 protected:
  SpawnSearchTest() {
    townsupport::registerTownComponents();
    engine::Physics::of(*device);
    // The manager stays switched off: the search needs only the physics.
    auto* holder = world().createObject("Main Camera");
    holder->setActive(false);
    manager = holder->addComponent<rooms::zelvanNetworkManager>();
  }
  void carAt(float x, float z) { device->scenes().instantiate(townsupport::kStarterCar, {x, 0, z}, engine::identityQuat()); }
  Vec3 fromRoomJoin() { return manager->testNewPoint(0, 0, 2770, 1411, 2800, 1339); }
  rooms::zelvanNetworkManager* manager = nullptr;
};

TEST_F(SpawnSearchTest, TakesTheFirstFreeSpotRowByRow) {
  EXPECT_EQ(fromRoomJoin(), (Vec3{2770, 2, 1411})) << "an empty lot";
  carAt(2770, 1411);
  EXPECT_EQ(fromRoomJoin(), (Vec3{2780, 2, 1411}));
  // With the car at 2770 this fills the row at z 1411, so the search moves 8 m on to z 1403.
  for (float x : {2780.f, 2790.f, 2800.f}) carAt(x, 1411);
  EXPECT_EQ(fromRoomJoin(), (Vec3{2770, 2, 1403})) << "the first row is taken";
  carAt(2770, 1403);
  carAt(2790, 1403);
  EXPECT_EQ(fromRoomJoin(), (Vec3{2780, 2, 1403})) << "a gap in the second row";
}

// A full grid gives no error value: the result is the far corner, although a car stands there, so
// a returned spot is not proof of a free one.
TEST_F(SpawnSearchTest, WithEverySpotTakenTheLastOneIsUsed) {
  for (float z = 1411; z >= 1339; z -= 8)
    for (float x = 2770; x <= 2800; x += 10) carAt(x, z);
  EXPECT_EQ(fromRoomJoin(), (Vec3{2800, 2, 1339}));
  // The showroom's smaller grid: 4 spots by 3 rows.
  for (float z = 1608; z >= 1592; z -= 8)
    for (float x = 3138; x <= 3168; x += 10) carAt(x, z);
  EXPECT_EQ(manager->testNewPoint(0, 0, 3138, 1608, 3168, 1592), (Vec3{3168, 2, 1592}));
}

TEST_F(SpawnSearchTest, ASeatTakesASpotAndOtherCollidersDoNot) {
  auto* house = device->scenes().build(nlohmann::json::parse(
      R"({"name": "House", "position": [2770, 2, 1411], "components": [{"type": "BoxCollider", "size": [4, 4, 4]}]})"));
  ASSERT_NE(house, nullptr);
  EXPECT_EQ(fromRoomJoin(), (Vec3{2770, 2, 1411})) << "a wall does not make a spot taken";
  device->scenes().build(nlohmann::json::parse(
      R"({"name": "carSeatLeftBehind", "position": [2770, 0.5, 1411],
          "components": [{"type": "BoxCollider", "isTrigger": true, "size": [1, 1, 1]}]})"));
  EXPECT_EQ(fromRoomJoin(), (Vec3{2780, 2, 1411})) << "a seat's trigger does";
  // The wreck's centre is 2 m beside and 2 m below the spot at x 2780, about 2.8 m away and so
  // within reach; the spot at 2790 is over 8 m off.
  device->scenes().build(nlohmann::json::parse(
      R"({"name": "Wreck", "tag": "iamacar", "position": [2782, 0, 1411], "components": [{"type": "SphereCollider"}]})"));
  EXPECT_EQ(fromRoomJoin(), (Vec3{2790, 2, 1411})) << "and so does anything tagged as a car";
}
