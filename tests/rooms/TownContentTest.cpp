// The town's content as the room logic relies on it: tagged surfaces, free ground where players
// appear, the places other parts of the town look for, the map's extent, the backdrop viewpoints,
// the avatar's child layout and the car seats.
#include <gtest/gtest.h>

#include <set>

#include <nlohmann/json.hpp>

#include "catalog/TarvexProducts.h"
#include "driving/PlayerDriftManager.h"
#include "driving/guiTouchesManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "platform/realtime/NetworkView.h"
#include "rooms/zelvanNetworkManager.h"
#include "screens/ArabicText.h"
#include "screens/ObjectLabel.h"
#include "support/DeviceFixture.h"
#include "support/TownHarness.h"

using engine::Vec3;

// Builds the town map from its template and checks the positions, names, tags and child order that
// code elsewhere depends on. The fixture registers the components first, then places the map at
// the origin, so positions in the tests are world coordinates in metres. Some tests only query the
// map through physics or by path; others add labels, an avatar, car seats or a whole town root and
// step the device where behaviour over time matters. A renamed or moved object in a template shows
// up here as a failed lookup or a wrong number.
class TownContentTest : public ::testing::Test, public testsupport::DeviceFixture {
 protected:
  TownContentTest() {
    townsupport::registerTownComponents();
    physics = &engine::Physics::of(*device);
    town = device->scenes().instantiate("TownMap", {0, 0, 0}, engine::identityQuat());
  }
  // Casts a ray from y = 50 down to y = -50 and gives the tag of the first solid collider.
  // Triggers are ignored, so an area volume above the ground does not answer in place of the
  // surface; a ray that hits no collider gives "nothing".
  std::string surfaceAt(float x, float z) {
    auto hit = physics->raycast({x, 50, z}, {0, -1, 0}, 100, engine::kAllLayers, engine::QueryTriggers::Ignore);
    return hit ? hit->collider->tag() : "nothing";
  }
  engine::Physics* physics = nullptr;
  engine::GameObject* town = nullptr;
};

TEST_F(TownContentTest, SurfacesCarryTheTagsTheWheelsAndFeetRead) {
  struct Case {
    float x, z;
    const char* tag;
  };
  // The last four points pin the map's edge: (6519, 4917) still has ground, while x 6530 and z
  // 4930 lie beyond it. The viewpoint test uses the same extent, 6520 by 4918.
  const Case cases[] = {
      {1000, 4000, "Terrain"},  {5000, 300, "Terrain"},  {2850, 2000, "road"},    {4000, 1420, "road"},
      {2785, 1375, "road"},     {3153, 1600, "road"},    {2960, 1485, "road"},    {2900, 1040, "warehouse"},
      {1, 1, "Terrain"},        {6519, 4917, "Terrain"}, {6530, 2000, "nothing"}, {3000, 4930, "nothing"},
  };
  for (const auto& c : cases) EXPECT_EQ(surfaceAt(c.x, c.z), c.tag) << c.x << ", " << c.z;
}

TEST_F(TownContentTest, BothSpawnGridsHoldNothingButGround) {
  struct Grid {
    float x0, z0, x1, z1;
  };
  // These are the two grids of the car spot search, by corner: 4 spots by 10 rows, and 4 spots by
  // 3 rows. Move them together with the search's own numbers.
  for (const Grid g : {Grid{2770, 1411, 2800, 1339}, Grid{3138, 1608, 3168, 1592}}) {
    for (float z = g.z0; z >= g.z1; z -= 8)
      for (float x = g.x0; x <= g.x1; x += 10)
        for (engine::Collider* c : physics->overlapSphere({x, 2, z}, 4)) {
          // The sphere of 4 m around y = 2 reaches below the ground, so road and terrain are
          // expected hits. It is 1 m wider than the search's own 3 m, which leaves a margin around
          // each spot.
          EXPECT_TRUE(c->compareTag("road") || c->compareTag("Terrain"))
              << c->gameObject().name() << " stands at the spot " << x << ", " << z;
        }
  }
}

TEST_F(TownContentTest, ThePlacesOfTheTownAreWhereThePartsLookForThem) {
  struct Place {
    const char* path;
    bool trigger;
  };
  for (const Place p : {Place{"GasStationArea/GasStation", true}, Place{"CarShowroom/CarShopTrigger", true},
                        Place{"ClothesShop/ClothesShopArea", false}, Place{"Camp/CampTentArea", false},
                        Place{"Warehouse/Floor", false}}) {
    engine::GameObject* o = town->find(p.path);
    ASSERT_NE(o, nullptr) << p.path;
    auto* c = o->getComponent<engine::Collider>();
    // Both halves must hold for a true result, so a trigger place needs a collider. Where false is
    // expected, an object without a collider passes as well.
    EXPECT_EQ(c && c->isTrigger(), p.trigger) << p.path;
  }
  // The showroom's store scene is off until the player walks in; the player stands on it there.
  engine::GameObject* store = town->find("CarShowroom/CarStore");
  ASSERT_NE(store, nullptr);
  EXPECT_FALSE(store->activeSelf());
  const Vec3 table = store->find("Turntable")->transform().position();
  EXPECT_NEAR(table.x, 3123, 0.01);
  EXPECT_NEAR(table.z, 1623, 0.01);
  // The position is the table's centre, so for a table standing on y = 0 the top is twice as high:
  // 0.18 gives 0.36.
  EXPECT_NEAR(table.y * 2, 0.36, 0.01) << "its top is where the player is placed";
}

// The street labels over the town's places and the road works, as the town root holds them beside
// the map, seen by a camera on the main street looking at the road works, the clothes shop and
// the gas station.
TEST_F(TownContentTest, TheStreetLabelsNameThePlacesInBothLanguagesAndTheRoadWorksBlinkOutsideTheMap) {
  engine::GameObject* root = world().createObject("CrossRoads");
  town->setParent(root);
  engine::GameObject* works = device->scenes().instantiate("RoadWorks", {0, 0, 0}, engine::identityQuat(), root);
  engine::GameObject* labels = device->scenes().instantiate("StreetLabels", {0, 0, 0}, engine::identityQuat(), root);
  engine::GameObject* eye = world().createObject("Main Camera");
  eye->setTag("MainCamera");
  auto* camera = eye->addComponent<engine::Camera>();
  // The camera stands at z 1398 and looks towards z 1470. The shown flags in the table below hold
  // for this spot and direction, so moving the eye means checking them again.
  eye->transform().setPosition({2912, 2.5f, 1398});
  eye->transform().lookAt({2922, 5, 1470});
  device->step(0.02f);
  device->step(0.02f);

  struct Label {
    const char* name;
    const char* english;
    bool shown;  ///< from the main street
  };
  for (const Label l : {Label{"ClothesShopLabel", "Clothes Shop", true}, {"GasStationLabel", "Gas Station", true},
                        {"CarShowroomLabel", "Car Showroom", false}, {"WarehouseLabel", "Warehouse", false},
                        {"CampLabel", "Camp", false}, {"RoadWorksLabel", "Road Works", true}}) {
    SCOPED_TRACE(l.name);
    engine::GameObject* label = labels->find(l.name);
    ASSERT_NE(label, nullptr);
    auto* follows = label->getComponent<screens::ObjectLabel>();
    ASSERT_TRUE(follows && follows->target) << "it found its place";
    EXPECT_EQ(label->find("English")->getComponent<engine::Text>()->text, l.english);
    // The same object carries two texts: the ArabicText component keeps the line as written, and
    // the Text component holds what is drawn. They must differ, or the shaping step did not run.
    const std::string& written = label->find("Arabic")->getComponent<screens::ArabicText>()->text;
    const std::string& shown = label->find("Arabic")->getComponent<engine::Text>()->text;
    EXPECT_FALSE(written.empty());
    EXPECT_FALSE(shown.empty());
    EXPECT_NE(shown, written) << "the Arabic is shaped for display";
    EXPECT_EQ(label->getComponent<engine::CanvasGroup>()->alpha, l.shown ? 1 : 0) << "too far, or not";
    if (l.shown) {
      // The expected place is worked out afresh from the target's position plus the label's
      // offset, projected by the same camera; the label may be off by one pixel in each direction.
      const engine::Vec3 want = camera->worldToScreenPoint(follows->target->transform().position() + follows->offset);
      const engine::Vec2 at = label->getComponent<engine::RectTransform>()->screenPosition();
      EXPECT_NEAR(at.x, want.x, 1);
      EXPECT_NEAR(at.y, want.y, 1);
    }
  }
  // Turned away from the shop: its label does not show mirrored over the road behind.
  eye->transform().lookAt({2912, 2.5f, 1300});
  // The label is brought up to date by a step, so the alpha is read after one. This step also
  // counts towards the lamps' time below.
  device->step(0.02f);
  EXPECT_EQ(labels->find("ClothesShopLabel")->getComponent<engine::CanvasGroup>()->alpha, 0);

  // The road works' lamps are objects of their own beside the map (its static batch leaves them
  // alone), every other one lit, and they take turns every second from half a second in.
  std::vector<engine::Light*> lamps;
  for (const char* name : {"Lamp1", "Lamp2", "Lamp3", "Lamp4"}) {
    engine::GameObject* lamp = works->find(name);
    ASSERT_NE(lamp, nullptr) << name;
    EXPECT_EQ(town->find(name), nullptr);
    lamps.push_back(lamp->getComponent<engine::Light>());
    ASSERT_NE(lamps.back(), nullptr) << name;
  }
  auto lit = [&] {
    std::vector<bool> on;
    // A lamp counts as lit when its light and its visible mesh are both on; with one of them off
    // it reads as dark.
    for (engine::Light* l : lamps) on.push_back(l->enabled() && l->gameObject().getComponent<engine::MeshRenderer>()->enabled());
    return on;
  };
  const std::vector<bool> first{true, false, true, false}, second{false, true, false, true};
  EXPECT_EQ(lit(), first);
  // The 30 steps take the clock past the first change at 0.5 s but not to the next at 1.5 s; the
  // 50 after them add one second and so exactly one more change. Extra steps earlier in the test
  // eat into that margin.
  for (int i = 0; i < 30; ++i) device->step(0.02f);  // 0.64 s in
  EXPECT_EQ(lit(), second);
  for (int i = 0; i < 50; ++i) device->step(0.02f);  // 1.64 s in
  EXPECT_EQ(lit(), first);
}

TEST_F(TownContentTest, EveryBackdropViewpointLooksAtSomethingOfTheTown) {
  auto* holder = world().createObject("Main Camera");
  holder->setActive(false);
  auto* m = holder->addComponent<rooms::zelvanNetworkManager>();
  // Called by hand because the holder is switched off, set so before the manager was added.
  m->awake();  // fills the viewpoints
  std::vector<Vec3> sights;
  for (auto* r : town->getComponentsInChildren<engine::MeshRenderer>()) {
    const std::string& name = r->gameObject().name();
    // Ground markings and the static batch are left out: they lie all over the roads or stand for
    // many objects at once, so counting them would let a view of empty ground pass. The rfind
    // calls with 0 test for a name's beginning.
    const bool marking = name == "CentreLine" || name.rfind("Bay", 0) == 0 || name.rfind("EdgeLine", 0) == 0 ||
                         name.rfind("Kerb", 0) == 0 || name.rfind("Pavement", 0) == 0 || name == "StaticBatch";
    if (name != "SandSurface" && !marking) sights.push_back(r->transform().position());
  }
  for (size_t i = 0; i < 6; ++i) {
    const Vec3 at = m->cameraPositions[i];
    EXPECT_TRUE(at.x > 0 && at.x < 6520 && at.z > 0 && at.z < 4918 && at.y > 0) << "viewpoint " << i;
    const Vec3 forward = engine::fromEuler(m->cameraRotations[i]) * engine::axis::forward;
    int seen = 0;
    for (const Vec3& s : sights) {
      Vec3 to = s - at;
      to.y = 0;
      const float d = glm::length(to);
      // Counts a sight between 5 and 500 m away and within 25 degrees to either side of the view,
      // measured on the ground plane with height dropped. At 100 m ahead, 40 m to the side counts
      // (about 22 degrees) and 50 m does not (about 27). The distance test comes first, so the
      // division by d never meets zero.
      if (d > 5 && d < 500 && glm::dot(to / d, glm::normalize(Vec3{forward.x, 0, forward.z})) > std::cos(glm::radians(25.0f))) ++seen;
    }
    EXPECT_GE(seen, 3) << "viewpoint " << i << " looks at empty sand";
  }
}

TEST_F(TownContentTest, TheAvatarHasOneWardrobeItemPerClothingSubCategoryAndItsTargets) {
  world().createObject("TarvexProducts")->addComponent<catalog::TarvexProducts>();
  std::set<std::string> subCategories;
  // Many products can share a sub-category; the set keeps each name once, which makes 20 the
  // number of different names, not of products.
  for (const auto& p : catalog::TarvexProducts::instance(*device)->pList)
    if (p->isCharacterProduct()) subCategories.insert(std::string(p->parentClassName()));
  ASSERT_EQ(subCategories.size(), 20u);

  engine::GameObject* avatar = device->scenes().instantiate("AlKingCharacter", {0, 0, 0}, engine::identityQuat());
  EXPECT_EQ(avatar->name(), "AlKingCharacter") << "the object is named after its template";
  engine::GameObject* wardrobe = avatar->child(0);
  ASSERT_NE(wardrobe, nullptr);
  std::set<std::string> items;
  for (engine::GameObject* item : wardrobe->children()) {
    items.insert(item->name());
    EXPECT_NE(item->getComponentInChildren<engine::MeshRenderer>(true), nullptr) << item->name();
  }
  // Equal sets work both ways: a sub-category without an item fails, and so does an item whose
  // name matches no sub-category. A new clothing sub-category therefore needs a wardrobe object of
  // that exact name.
  EXPECT_EQ(items, subCategories);
  ASSERT_NE(avatar->child(1), nullptr);
  EXPECT_NE(avatar->child(1)->child(0), nullptr);
  // The children are reached by index, so their order in the template is part of the contract:
  // putting a new child before one of these shifts the rest and breaks the lookups.
  EXPECT_EQ(avatar->child(2)->name(), "CameraTarget");
  ASSERT_NE(avatar->child(5), nullptr);
  EXPECT_EQ(avatar->child(5)->child(1)->name(), "Spine");
  EXPECT_NE(realtime::NetworkView::of(*avatar), nullptr);
}

TEST_F(TownContentTest, CarSeatsHaveTriggersAnchorsAndOutsidePositions) {
  engine::GameObject* seats = device->scenes().instantiate("CarSeats", {0, 0, 0}, engine::identityQuat());
  ASSERT_GE(seats->childCount(), 2u);
  EXPECT_NE(seats->findChild("carSeatDriver"), nullptr);
  // Each direct child has to pass as a seat, so a helper object placed straight under the
  // template's root would fail here; it belongs below a seat.
  for (engine::GameObject* seat : seats->children()) {
    EXPECT_NE(seat->name().find("carSeat"), std::string::npos) << seat->name();
    EXPECT_NE(realtime::NetworkView::of(*seat), nullptr) << seat->name();
    auto* trigger = seat->getComponent<engine::Collider>();
    EXPECT_TRUE(trigger && trigger->isTrigger()) << seat->name();
    EXPECT_NE(seat->findChild("SeatAnchor"), nullptr) << seat->name();
    engine::GameObject* outside = seat->findChild("PositionOutside");
    ASSERT_NE(outside, nullptr) << seat->name();
    // The seats stand at the origin, so x is the distance from the car's centre line. Half the
    // width is 0.9 m, which leaves at least 0.3 m beside the body, on either side.
    EXPECT_GT(std::abs(outside->transform().position().x), 1.2f) << "outside the car's 1.8 m width";
  }
}

// The town root is placed below holders (as the main scene does): its camera's drift manager
// still finds the town's own dashboard, whose driving controls are the scene's.
TEST_F(TownContentTest, TheDriftManagerWritesTheTownsOwnDashboard) {
  engine::GameObject* holder = device->world().createObject("Holder");
  // The holder is off while the town is built below it and is switched on once the whole tree is
  // in place, so the components wake with their final parents and neighbours.
  holder->setActive(false);
  engine::GameObject* crossRoads = device->world().createObject("CrossRoads", holder);
  engine::GameObject* root = device->scenes().build(nlohmann::json{{"template", "CrossRoadsSceneObjects"}}, crossRoads);
  holder->setActive(true);
  auto* drift = root->find("Main Camera")->getComponent<driving::PlayerDriftManager>();
  ASSERT_NE(drift, nullptr);
  engine::GameObject* panel = root->find("Dashboard/DriftPanel");
  ASSERT_NE(panel, nullptr);
  // Compares the objects themselves, not their contents: an equal-looking text on another
  // dashboard would not pass.
  EXPECT_EQ(drift->driftDistance.get(), panel->find("Score")->getComponent<engine::Text>());
  EXPECT_EQ(drift->driftDistanceMultipler.get(), panel->find("Multiplier")->getComponent<engine::Text>());
  EXPECT_EQ(driving::guiTouchesManager::instance(*device), root->find("Dashboard")->getComponent<driving::guiTouchesManager>());
}
